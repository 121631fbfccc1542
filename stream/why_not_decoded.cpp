/*
 * Turns a parsed header, plus a fresh look at the file, into the sentence that tells why the file
 * is not a ZOLF stream. whyNotZolf tests the layout from the front and returns at the first
 * failure, so each later test can rely on the earlier ones. The message builders wrap that reason,
 * and the shortfall check also decides whether the plain WAVE hint is added.
 */
#include "stream/why_not_decoded.h"

#include <cstdio>
#include <string>

#include "format/chunks.h"

namespace zolf {

namespace {

std::string hex16(std::uint32_t value)
{
    // The mask keeps the text to four digits: "0x", four digits and the terminator take 7 of the 8
    // bytes, so 3 gives "0x0003".
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

} // namespace

std::optional<DataChunkShortfall> dataChunkShortfall(platform::File& file, const StreamHeader& header)
{
    if (header.dataId != dataChunkId)
        return std::nullopt;
    const std::uint64_t size = file.size();
    // A start at or past the end holds 0 bytes; the unsigned subtraction would wrap there. With
    // size 1000, start 44 and 2000 announced, 956 are held.
    const std::uint64_t held = size > header.dataStart ? size - header.dataStart : 0;
    if (held >= header.dataSize)
        return std::nullopt;
    return DataChunkShortfall{header.dataSize, held};
}

std::string whyNotZolf(platform::File& file, const StreamHeader& header)
{
    if (header.riffId != riffChunkId || header.waveId != waveFormId)
        return "it does not begin with RIFF ... WAVE";
    if (header.fmtId == fmtChunkId && header.formatTag != pcmFormatTag)
        return header.formatTag == 0xFFFF ? "its fmt chunk is cut short"
                                          : "its format tag is " + hex16(header.formatTag) + ", not PCM (1)";
    if (header.dataId != dataChunkId)
        return "the chunk walk finds no data chunk";
    // Tested after the data chunk, so a file with neither chunk is reported as having no data
    // chunk.
    if (header.fmtId != fmtChunkId)
        return "its data chunk comes before any fmt chunk";
    if (const auto cut = dataChunkShortfall(file, header))
        return "its data chunk announces " + std::to_string(cut->announcedBytes) + " bytes, but the file holds " +
               std::to_string(cut->heldBytes) + " of them: the file is cut short";
    if (header.dataStart + header.dataSize >= file.size())
        return "its data chunk runs to the end of the file: there is no ZOLF extension";

    std::uint8_t bytes[chunkHeaderBytes] = {};
    const std::uint32_t zolfHeader = zolfHeaderStart(header.dataStart, header.dataSize);
    // A failed seek or short read leaves zeros in the array, so the header loaded below is
    // defined, and read rejects it.
    const bool read = file.seek(zolfHeader, platform::SeekOrigin::begin) &&
                      file.read(bytes, sizeof bytes) == static_cast<std::int32_t>(sizeof bytes);
    const ChunkHeader zolfChunk = loadChunkHeader(bytes);
    if (!read || zolfChunk.id != zolfChunkId)
        return "there is no ZOLF chunk where its data chunk ends";
    if (zolfChunk.size != zolfChunkSize)
        return "its ZOLF chunk is " + std::to_string(zolfChunk.size) + " bytes, not " + std::to_string(zolfChunkSize);
    // Reached by elimination: everything up to the ZOLF chunk's size has passed.
    return "its MAP or FIND chunk is missing or cut short";
}

std::string notZolfStreamMessage(std::string_view reason, bool cutShort)
{
    return "not a ZOLF stream (" + std::string(reason) + ")" + (cutShort ? "" : "; a plain WAVE file plays as it is");
}

std::string notZolfStreamMessage(platform::File& file, const StreamHeader& header)
{
    return notZolfStreamMessage(whyNotZolf(file, header), dataChunkShortfall(file, header).has_value());
}

std::string undecodedSuperFrameMessage(std::uint64_t index, std::uint64_t total, std::string_view reason)
{
    return "super-frame " + std::to_string(index) + " of " + std::to_string(total) +
           " cannot be decoded: " + std::string(reason);
}

} // namespace zolf
