/*
 * Translates between libsndfile's numbered strings and INFO tag ids by way of a shared name, with
 * one table serving both reading and writing.
 */
#include "encoder/sndfile_tags.h"

#include <sndfile.h>

namespace ZOLFencoding {

namespace {

struct SndfileString {
    int string;
    const char* name;
};

// Each name must be one infoTagIdNamed knows, since its result is dereferenced unchecked; the
// order here is the order of the tags read.
constexpr SndfileString sndfileStrings[] = {
    {SF_STR_TITLE, "title"},     {SF_STR_ARTIST, "artist"},       {SF_STR_ALBUM, "album"},
    {SF_STR_DATE, "date"},       {SF_STR_GENRE, "genre"},         {SF_STR_TRACKNUMBER, "tracknumber"},
    {SF_STR_COMMENT, "comment"}, {SF_STR_COPYRIGHT, "copyright"}, {SF_STR_SOFTWARE, "software"},
};

} // namespace

std::vector<zolf::Tag> readSndfileTags(SNDFILE* sound)
{
    std::vector<zolf::Tag> tags;
    for (const SndfileString& entry : sndfileStrings) {
        const char* value = sf_get_string(sound, entry.string);
        // A string the file lacks comes back null; an empty one is dropped likewise.
        if (value != nullptr && *value != '\0')
            tags.push_back(zolf::Tag{*zolf::infoTagIdNamed(entry.name), value});
    }
    return tags;
}

void writeSndfileTags(SNDFILE* sound, const std::vector<zolf::Tag>& tags)
{
    // A tag whose name matches no entry is skipped silently.
    for (const zolf::Tag& tag : tags)
        for (const SndfileString& entry : sndfileStrings)
            if (zolf::infoTagName(tag.id) == entry.name)
                sf_set_string(sound, entry.string, tag.value.c_str());
}

} // namespace ZOLFencoding
