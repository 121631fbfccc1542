#pragma once

// Plays a file the way a player does, through the probe and the handle
// operations, at every factor a player asks for, and says what misbehaved.
// Shared by the fuzz target over arbitrary bytes and the unit test that
// replays the corpus of hostile files, so both hold a file to the same rules:
// - the probe and a fresh parse agree, and a file the probe refuses gets no
//   decoder;
// - every read returns -1 or between 1 and the bytes asked for, never more
//   in total than the stream's length allows, and the stream ends in -1,
//   which repeats until a seek;
// - a second pass after seeking to the start delivers the same bytes.
// Header-only: the Windows test build compiles nothing from this directory.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/decoder_handle.h"
#include "stream/stream_description.h"
#include "stream/stream_parser.h"

namespace zolffuzz {

// How a player reads: the factor, the output width it asks for and the
// bytes of each read (odd sizes split samples across reads).
struct PlayPattern {
    int upsampleFactor;
    int outputBits;
    int readBytes;
};

inline constexpr PlayPattern playPatterns[] = {
    {1, 16, 577},
    {2, 32, 4096},
    {4, 32, 1 << 16},
    {16, 32, 2304},
};

// A rough upper bound of what a decoder of this geometry allocates, within a
// small factor of the real figure, in 64 bits; a channel costs a few
// objects besides its arrays.
inline std::uint64_t estimatedDecoderBytes(const StreamHeader& header, std::uint32_t upsampleFactor)
{
    const std::uint64_t blocks = std::uint64_t{header.zolfWords[zolf::framesPerSuperFrameWord]} *
                                 header.zolfWords[zolf::samplesPerFrameWord];
    const std::uint64_t superFrame = blocks * upsampleFactor;
    const std::uint64_t channels = header.zolfWords[zolf::channelCountWord];
    return channels * (superFrame * 24 + blocks * 96 + 1024) + superFrame * 16;
}

namespace detail {

inline std::string describeHeader(const StreamHeader& h)
{
    return "valid " + std::to_string(h.valid) + ", format " + std::to_string(h.formatTag) + ", data at " +
           std::to_string(h.dataStart) + " size " + std::to_string(h.dataSize) + ", map at " +
           std::to_string(h.mapStart) + ", find at " + std::to_string(h.findStart);
}

// The library's byte hash, chained; its loop is not instrumented in the fuzz
// build, which keeps hashing the output from costing more than decoding it.
inline std::uint64_t chainHash(std::uint64_t hash, const std::uint8_t* bytes, int count)
{
    const std::size_t piece =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(count)));
    return (hash ^ piece) * 0x100000001b3ull;
}

struct PassResult {
    std::uint64_t bytes = 0;
    std::uint64_t fingerprint = 0xcbf29ce484222325ull;
};

// Reads until -1. Empty on success, else what went wrong.
inline std::string readToEnd(IReader* handle, const PlayPattern& pattern, std::uint64_t maxBytes,
                             std::vector<std::uint8_t>& buffer, PassResult& result)
{
    for (;;) {
        const int got = readDecoder(buffer.data(), pattern.readBytes, handle);
        if (got == -1)
            break;
        if (got <= 0 || got > pattern.readBytes)
            return "read of " + std::to_string(pattern.readBytes) + " bytes returned " + std::to_string(got);
        result.bytes += static_cast<std::uint64_t>(got);
        result.fingerprint = chainHash(result.fingerprint, buffer.data(), got);
        if (result.bytes > maxBytes)
            return "reads delivered more than the stream's " + std::to_string(maxBytes) + " bytes";
    }
    if (readDecoder(buffer.data(), pattern.readBytes, handle) != -1)
        return "a read after the end did not return -1";
    return {};
}

inline std::string playOneFactor(const std::filesystem::path& file, const StreamDescription& description,
                                 const PlayPattern& pattern, std::vector<std::uint8_t>& buffer)
{
    const std::string at = " at factor " + std::to_string(pattern.upsampleFactor);
    IReader* handle = nullptr;
    openDecoder(file, pattern.upsampleFactor, description.bitsPerSample, pattern.outputBits, &handle);
    if (handle == nullptr)
        return {};
    if (description.isZolf != 1) {
        closeDecoder(handle);
        return "a decoder was opened for a file the probe refused" + at;
    }

    std::string problem;
    const std::int32_t total = handle->getTotalSamples();
    const std::uint64_t outputBytes =
        zolf::outputBytesPerSample(description.bitsPerSample, pattern.outputBits);
    // getTotalSamples saturates; the bound holds only below that.
    const bool bounded = total < INT32_MAX;
    const std::uint64_t maxBytes = bounded ? std::uint64_t(total) *
                                                 description.zolfWords[zolf::channelCountWord] * outputBytes
                                           : UINT64_MAX;
    PassResult first;
    PassResult again;
    PassResult tail;
    if (total < 0)
        problem = "negative total samples";
    if (problem.empty() && getLengthMs(handle, 44100 * pattern.upsampleFactor) < 0)
        problem = "negative length";
    if (problem.empty())
        problem = readToEnd(handle, pattern, maxBytes, buffer, first);
    if (problem.empty() && seekDecoder(0, handle) != 0)
        problem = "seek to 0 did not return 0";
    if (problem.empty())
        problem = readToEnd(handle, pattern, maxBytes, buffer, again);
    if (problem.empty() && (again.bytes != first.bytes || again.fingerprint != first.fingerprint))
        problem = "a second pass from the start delivered other bytes (" + std::to_string(first.bytes) + ", then " +
                  std::to_string(again.bytes) + ")";
    if (problem.empty()) {
        const int target = total / 2;
        const int moved = seekDecoder(target, handle);
        if (moved < 0 || moved > target)
            problem = "seek to " + std::to_string(target) + " moved to " + std::to_string(moved);
    }
    if (problem.empty())
        problem = readToEnd(handle, pattern, maxBytes, buffer, tail);
    if (problem.empty() && seekDecoder(-7, handle) != 0)
        problem = "seek to a negative position did not go to 0";
    if (problem.empty() && bounded) {
        seekDecoder(INT32_MAX, handle);
        if (readDecoder(buffer.data(), pattern.readBytes, handle) != -1)
            problem = "a read after seeking past the end did not return -1";
    }
    closeDecoder(handle);
    return problem.empty() ? problem : problem + at;
}

} // namespace detail

// Empty when every call behaved; otherwise the first misbehaviour. Factors
// whose decoder would allocate more than `storageBudget` bytes are skipped
// (the fuzz target spends its time on parsing, not on large allocations).
inline std::string playThrough(const std::filesystem::path& file, std::uint64_t storageBudget = UINT64_MAX)
{
    const StreamDescription description = probeStream(file);
    if (description.openDecoder != openDecoder || description.readDecoder != readDecoder ||
        description.seekDecoder != seekDecoder || description.closeDecoder != closeDecoder ||
        description.getLengthMs != getLengthMs || description.handle != nullptr)
        return "the probe left an operation slot or the handle unset";

    StreamHeader header;
    {
        platform::File opened(file);
        if (!opened.isOpen())
            return {};
        header = parseStreamHeader(opened);
    }
    if (description.isZolf != header.valid)
        return "the probe says isZolf " + std::to_string(description.isZolf) + " but the parse gives " +
               detail::describeHeader(header);

    std::vector<std::uint8_t> buffer;
    for (const PlayPattern& pattern : playPatterns)
        buffer.resize(std::max(buffer.size(), static_cast<std::size_t>(pattern.readBytes)));
    for (const PlayPattern& pattern : playPatterns) {
        if (estimatedDecoderBytes(header, static_cast<std::uint32_t>(pattern.upsampleFactor)) > storageBudget)
            continue;
        std::string problem = detail::playOneFactor(file, description, pattern, buffer);
        if (!problem.empty())
            return problem;
    }
    return {};
}

} // namespace zolffuzz
