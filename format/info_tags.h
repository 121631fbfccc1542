#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/chunks.h"
#include "format/little_endian.h"

// Tags (title, artist, ...) as RIFF stores them: a "LIST" chunk of form
// "INFO" holding one sub-chunk per tag, its id four letters and its body
// the text with a terminating NUL, padded to an even size.
//
// A ZOLF stream keeps its LIST chunk after the FIND body and the length
// chunk, at the end of the file. Nothing of the ZOLF layout moves for it,
// so every reader of the format works as before; and since no chunk walk
// of a plain WAVE reader gets past the ZOLF chunk (its header starts one
// byte before the declared end of data), only ZOLF readers see the tags.
namespace zolf {

constexpr std::uint32_t listChunkId = chunkId("LIST");
constexpr std::uint32_t infoFormId = chunkId("INFO");

// The tags a LIST/INFO chunk may hold, by the names people use for them
// (the names of Vorbis comments, in lower case).
struct InfoTagName {
    std::uint32_t id;
    const char* name;
};

constexpr InfoTagName infoTagNames[] = {
    {chunkId("INAM"), "title"},     {chunkId("IART"), "artist"},  {chunkId("IPRD"), "album"},
    {chunkId("ICRD"), "date"},      {chunkId("IGNR"), "genre"},   {chunkId("ITRK"), "tracknumber"},
    {chunkId("ICMT"), "comment"},   {chunkId("ICOP"), "copyright"}, {chunkId("ISFT"), "software"},
};

struct Tag {
    std::uint32_t id = 0;
    std::string value; // UTF-8, no NUL
    bool operator==(const Tag&) const = default;
};

// At most this many bytes of tags are read or written: tags are a few
// lines of text, and a file's sizes must not make a reader allocate
// without bound.
constexpr std::uint32_t maxInfoListBytes = 1 << 16;

inline std::optional<std::uint32_t> infoTagIdNamed(std::string_view name)
{
    for (const InfoTagName& tag : infoTagNames)
        if (name == tag.name)
            return tag.id;
    return std::nullopt;
}

// The id of a tag as a user names it: a common name in any case, or the
// four capital letters of an INFO id we have no name for (such as IENG).
inline std::optional<std::uint32_t> infoTagIdForUserName(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (const auto id = infoTagIdNamed(lower))
        return id;
    if (name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return loadU32(reinterpret_cast<const std::uint8_t*>(name.data()));
    return std::nullopt;
}

// What a user is told when a tag's name is neither.
constexpr const char* infoTagNamesHint =
    "title, artist, album, date, genre, tracknumber, comment, copyright, software, or a four-letter INFO id such as IENG";

// Adds `tag`, or gives the tag of its id the new value.
inline void setInfoTag(std::vector<Tag>& tags, Tag tag)
{
    const auto same = std::find_if(tags.begin(), tags.end(), [&](const Tag& t) { return t.id == tag.id; });
    if (same != tags.end())
        *same = std::move(tag);
    else
        tags.push_back(std::move(tag));
}

// The tag's common name, or its four letters for one we have no name for.
inline std::string infoTagName(std::uint32_t id)
{
    for (const InfoTagName& tag : infoTagNames)
        if (id == tag.id)
            return tag.name;
    std::string letters(4, ' ');
    for (int i = 0; i < 4; ++i)
        letters[static_cast<std::size_t>(i)] = static_cast<char>((id >> (8 * i)) & 0xFF);
    return letters;
}

// The whole LIST chunk, header included, for `tags` (empty for none).
inline std::vector<std::uint8_t> encodeInfoList(const std::vector<Tag>& tags)
{
    std::vector<std::uint8_t> bytes;
    if (tags.empty())
        return bytes;
    bytes.resize(chunkHeaderBytes + 4);
    storeU32(bytes.data() + chunkHeaderBytes, infoFormId);
    for (const Tag& tag : tags) {
        const std::size_t at = bytes.size();
        const std::size_t body = tag.value.size() + 1;
        bytes.resize(at + chunkHeaderBytes + body + (body & 1));
        storeChunkHeader(bytes.data() + at, ChunkHeader{tag.id, static_cast<std::uint32_t>(body)});
        std::copy(tag.value.begin(), tag.value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + chunkHeaderBytes));
    }
    storeChunkHeader(bytes.data(), ChunkHeader{listChunkId, static_cast<std::uint32_t>(bytes.size() - chunkHeaderBytes)});
    return bytes;
}

// The tags of a LIST chunk's body (its form and sub-chunks); none when the
// form is not INFO. A sub-chunk that runs past the body ends the list; a
// value ends at its first NUL.
inline std::vector<Tag> decodeInfoList(const std::uint8_t* body, std::size_t size)
{
    std::vector<Tag> tags;
    if (size < 4 || loadU32(body) != infoFormId)
        return tags;
    std::size_t at = 4;
    while (size - at >= chunkHeaderBytes) {
        const ChunkHeader header = loadChunkHeader(body + at);
        at += chunkHeaderBytes;
        if (header.size > size - at)
            break;
        const char* text = reinterpret_cast<const char*>(body + at);
        std::size_t length = 0;
        while (length < header.size && text[length] != '\0')
            ++length;
        tags.push_back(Tag{header.id, std::string(text, length)});
        at += header.size;
        at += std::min<std::size_t>(header.size & 1, size - at);
    }
    return tags;
}

} // namespace zolf
