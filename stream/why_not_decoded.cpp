/*
 * Puts into words why a stream or super-frame does not decode. whyNotZolf goes through the layout
 * in order, first on the parsed header and then on bytes read again from the file, and returns at
 * the first check that fails, so each later reason takes the earlier ones as ruled out.
 */
#include "stream/why_not_decoded.h"

#include <cstdio>

#include "format/chunks.h"

namespace zolf {

namespace {

std::string hex16(std::uint32_t value)
{
    // Room for 0x, four digits and the terminator; the mask keeps larger values from needing more.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

} // namespace

std::string whyNotZolf(platform::File& file, const StreamHeader& header)
{
    if (header.riffId != riffChunkId || header.waveId != waveFormId)
        return "it does not begin with RIFF ... WAVE";
    if (header.fmtId == fmtChunkId && header.formatTag != pcmFormatTag)
        return header.formatTag == 0xFFFF ? "its fmt chunk is cut short"
                                          : "its format tag is " + hex16(header.formatTag) + ", not PCM (1)";
    if (header.dataId != dataChunkId)
        return "the chunk walk finds no data chunk";
    if (header.fmtId != fmtChunkId)
        return "its data chunk comes before any fmt chunk";
    // Equality counts too: a data chunk ending exactly at the end leaves no bytes for a ZOLF
    // chunk.
    if (header.dataStart + header.dataSize >= file.size())
        return "its data chunk runs to the end of the file: there is no ZOLF extension";

    // Zeroed so that loadChunkHeader gets defined bytes even when the seek or read fails.
    std::uint8_t bytes[chunkHeaderBytes] = {};
    const std::uint32_t zolfHeader = zolfHeaderStart(header.dataStart, header.dataSize);
    const bool read = file.seek(zolfHeader, platform::SeekOrigin::begin) &&
                      file.read(bytes, sizeof bytes) == static_cast<std::int32_t>(sizeof bytes);
    const ChunkHeader zolfChunk = loadChunkHeader(bytes);
    if (!read || zolfChunk.id != zolfChunkId)
        return "there is no ZOLF chunk where its data chunk ends";
    if (zolfChunk.size != zolfChunkSize)
        return "its ZOLF chunk is " + std::to_string(zolfChunk.size) + " bytes, not " + std::to_string(zolfChunkSize);
    // Reached by elimination: neither MAP nor FIND is examined here.
    return "its MAP or FIND chunk is missing or cut short";
}

std::string notZolfStreamMessage(std::string_view reason)
{
    return "not a ZOLF stream (" + std::string(reason) + "); a plain WAVE file plays as it is";
}

std::string undecodedSuperFrameMessage(std::uint64_t index, std::uint64_t total, std::string_view reason)
{
    return "super-frame " + std::to_string(index) + " of " + std::to_string(total) +
           " cannot be decoded: " + std::string(reason);
}

} // namespace zolf
