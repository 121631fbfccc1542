/*
 * Copies text tags between a libsndfile handle and name and value pairs. Both directions walk the
 * same table, so an entry added there is read and written alike.
 */
#include "sndfile_tags.h"

#include <sndfile.h>

namespace zolfcli {

namespace {

struct SndfileString {
    int string;
    const char* name;
};

constexpr SndfileString sndfileStrings[] = {
    {SF_STR_TITLE, "title"},     {SF_STR_ARTIST, "artist"},       {SF_STR_ALBUM, "album"},
    {SF_STR_DATE, "date"},       {SF_STR_GENRE, "genre"},         {SF_STR_TRACKNUMBER, "tracknumber"},
    {SF_STR_COMMENT, "comment"}, {SF_STR_COPYRIGHT, "copyright"}, {SF_STR_SOFTWARE, "software"},
};

} // namespace

std::vector<NamedTag> readSndfileTags(SNDFILE* sound)
{
    std::vector<NamedTag> tags;
    for (const SndfileString& entry : sndfileStrings) {
        const char* value = sf_get_string(sound, entry.string);
        // libsndfile returns null for a string the file does not have; empty ones are left out
        // too.
        if (value != nullptr && *value != '\0')
            tags.emplace_back(entry.name, value);
    }
    return tags;
}

void writeSndfileTags(SNDFILE* sound, const std::vector<NamedTag>& tags)
{
    // Names must match exactly, including case, and a tag whose name is not in the table is passed
    // over.
    for (const NamedTag& tag : tags)
        for (const SndfileString& entry : sndfileStrings)
            if (tag.first == entry.name)
                sf_set_string(sound, entry.string, tag.second.c_str());
}

} // namespace zolfcli
