#pragma once

// Plays a file the way a player does, through the probe and the handle
// operations, at every factor a player asks for, and says what misbehaved.
// Shared by the fuzz target over arbitrary bytes and the unit test that
// replays the corpus of hostile files, so both hold a file to the same rules:
// - the probe and a fresh parse agree, and a file the probe refuses gets no
//   decoder;
// - every read returns -1 or between 1 and the bytes asked for, never more
//   from a position than the stream's length allows after it, and the
//   stream ends in -1, which repeats until a seek;
// - a second pass after seeking to the start delivers the same bytes;
// - the first super-frames at the base rate are those the file's bytes make
//   through the reference decoder (stream_reference.h), byte for byte, or
//   -1 where it refuses them;
// - the threaded decoder gives every super-frame the bytes and the verdict
//   that a single decoder gives it.
// A fuzz target bounds the work (PlayLimits): a long stream is then played
// in parts (its start twice, its middle, its end) instead of whole, so that
// one input costs a few super-frames however many the file holds.
// Header-only: the Windows test build compiles nothing from this directory.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/parallel_decoder.h"
#include "format/zolf_words.h"
#include "fuzz/stream_reference.h"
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

// What one file's play may cost. The defaults play everything whole.
struct PlayLimits {
    // A factor whose decoder would allocate more than this is not played.
    std::uint64_t storageBytes = UINT64_MAX;
    // A part of a long stream: at most this many output bytes and at most
    // this many super-frames (and at least one super-frame). A stream
    // within two parts is played whole.
    std::uint64_t partBytes = UINT64_MAX;
    std::uint64_t partSuperFrames = UINT64_MAX;
    // Output bytes all factors together may decode, about: the factors are
    // played from 1 up until the next would pass this (factor 1 always is).
    std::uint64_t totalBytes = UINT64_MAX;
    // Whether the first super-frames at the base rate are held to the
    // reference decoder.
    bool reference = true;
    // Decoders of the threaded decoder compared with a single one, at the
    // highest factor played that the total leaves room for (else at the
    // first); below 2, or for a stream of one super-frame, no comparison.
    unsigned threads = 3;
};

// What a decoder of this stream at this factor and width allocates, about;
// 0 when the factory refuses the geometry (the open then costs nothing).
inline std::uint64_t decoderBytesAt(const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits)
{
    const ZOLFover::DecoderParameters parameters =
        zolf::decoderParametersFor(header, upsampleFactor, header.bitsPerSample);
    return zolf::decoderStorageBytes(header, parameters, zolf::outputBytesPerSample(header.bitsPerSample, outputBits));
}

namespace detail {

// The limits default to UINT64_MAX, so the sums of costs saturate.
inline std::uint64_t timesAtMost(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

inline std::uint64_t plusAtMost(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Whether a stream of `bytes` holds no more than two parts.
inline bool withinTwoParts(std::uint64_t bytes, std::uint64_t partBytes)
{
    return bytes - std::min(bytes, partBytes) <= partBytes;
}

// What a play at one factor decodes: the stream's output bytes and those of
// one of its parts.
struct PlayCost {
    std::uint64_t superFrames = 0;
    std::uint64_t superFrameBytes = 0;
    std::uint64_t streamBytes = 0;
    std::uint64_t partBytes = 0;
    bool whole() const { return withinTwoParts(streamBytes, partBytes); }
    // Twice the start, the middle to the end or a part of it, and the end.
    std::uint64_t played() const { return whole() ? timesAtMost(streamBytes / 2 + 1, 5) : timesAtMost(partBytes, 4); }
    // A run over the stream's last parts, by two decoders.
    std::uint64_t threaded() const
    {
        return timesAtMost(std::min(streamBytes, timesAtMost(std::max(partBytes, superFrameBytes), 2)), 2);
    }
};

// Only for a geometry that a decoder was or can be opened for, whose
// products fit.
inline PlayCost playCost(const StreamHeader& header, const PlayPattern& pattern, const PlayLimits& limits)
{
    PlayCost cost;
    const std::uint64_t frameBytes =
        std::uint64_t{zolf::outputBytesPerSample(header.bitsPerSample, pattern.outputBits)} *
        header.zolfWords[zolf::channelCountWord];
    cost.superFrames =
        zolf::wholeSuperFrames(zolf::dataFrames(header.dataSize, header.blockAlign), header.zolfWords);
    cost.superFrameBytes =
        zolf::baseSamplesPerSuperFrame(header.zolfWords) * std::uint64_t(pattern.upsampleFactor) * frameBytes;
    cost.streamBytes = cost.superFrames * cost.superFrameBytes;
    cost.partBytes = std::max(std::min(limits.partBytes, timesAtMost(limits.partSuperFrames, cost.superFrameBytes)),
                              cost.superFrameBytes);
    return cost;
}

inline std::string describeHeader(const StreamHeader& h)
{
    return "valid " + std::to_string(h.valid) + ", format " + std::to_string(h.formatTag) + ", data at " +
           std::to_string(h.dataStart) + " size " + std::to_string(h.dataSize) + ", map at " +
           std::to_string(h.mapStart) + ", find at " + std::to_string(h.findStart);
}

// The library's byte hash, chained; its loop is not instrumented in the fuzz
// build, which keeps hashing the output from costing more than decoding it.
inline std::uint64_t chainHash(std::uint64_t hash, const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t piece =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), count));
    return (hash ^ piece) * 0x100000001b3ull;
}

struct PassResult {
    std::uint64_t bytes = 0;
    std::uint64_t fingerprint = 0xcbf29ce484222325ull;
    bool ended = false; // the last read returned -1
    std::vector<std::uint8_t>* kept = nullptr; // where the bytes go, when they are wanted
};

// Reads until -1, or until `stopAfter` bytes were delivered. Empty on
// success, else what went wrong; `maxBytes` is what the stream holds from
// where the pass starts.
inline std::string readPass(IReader* handle, const PlayPattern& pattern, std::uint64_t maxBytes,
                            std::uint64_t stopAfter, std::vector<std::uint8_t>& buffer, PassResult& result)
{
    while (result.bytes < stopAfter) {
        const int got = readDecoder(buffer.data(), pattern.readBytes, handle);
        if (got == -1) {
            result.ended = true;
            break;
        }
        if (got <= 0 || got > pattern.readBytes)
            return "read of " + std::to_string(pattern.readBytes) + " bytes returned " + std::to_string(got);
        result.bytes += static_cast<std::uint64_t>(got);
        result.fingerprint = chainHash(result.fingerprint, buffer.data(), static_cast<std::size_t>(got));
        if (result.kept != nullptr)
            result.kept->insert(result.kept->end(), buffer.begin(), buffer.begin() + got);
        if (result.bytes > maxBytes)
            return "reads delivered more than the " + std::to_string(maxBytes) + " bytes the stream holds there";
    }
    if (result.ended && readDecoder(buffer.data(), pattern.readBytes, handle) != -1)
        return "a read after the end did not return -1";
    return {};
}

// A seek to `target` lands at or before it, never before the start.
inline std::string seekWithin(IReader* handle, std::int64_t target, std::int64_t& moved)
{
    moved = seekDecoder(target, handle);
    if (moved < 0 || moved > target)
        return "seek to " + std::to_string(target) + " moved to " + std::to_string(moved);
    return {};
}

// The stream's geometry as the play needs it.
struct PlayGeometry {
    std::int64_t total = 0;                 // output samples per channel
    std::uint64_t frameBytes = 0;           // output bytes of one sample of every channel
    std::uint64_t superFrameSamples = 0;    // output samples per channel of one super-frame
    std::uint64_t bytesFrom(std::int64_t position) const
    {
        return position >= total ? 0 : static_cast<std::uint64_t>(total - position) * frameBytes;
    }
};

// Whole: read to the end, seek to 0, read to the end again, seek to the
// middle and read to the end. In parts: the same with every read stopped
// after a part, and the end read from a part before it.
// The first pass's bytes go to `firstBytes` when it is not null.
inline std::string playPasses(IReader* handle, const PlayGeometry& g, const PlayPattern& pattern,
                              std::uint64_t partBytes, std::vector<std::uint8_t>& buffer,
                              std::vector<std::uint8_t>* firstBytes, bool& firstEnded)
{
    const bool whole = withinTwoParts(g.bytesFrom(0), partBytes);
    const std::uint64_t stopAfter = whole ? UINT64_MAX : partBytes;
    PassResult first;
    first.kept = firstBytes;
    std::string problem = readPass(handle, pattern, g.bytesFrom(0), stopAfter, buffer, first);
    firstEnded = first.ended;
    if (problem.empty() && seekDecoder(0, handle) != 0)
        problem = "seek to 0 did not return 0";
    PassResult again;
    if (problem.empty())
        problem = readPass(handle, pattern, g.bytesFrom(0), stopAfter, buffer, again);
    if (problem.empty() && (again.bytes != first.bytes || again.fingerprint != first.fingerprint))
        problem = "a second pass from the start delivered other bytes (" + std::to_string(first.bytes) + ", then " +
                  std::to_string(again.bytes) + ")";
    std::int64_t moved = 0;
    if (problem.empty())
        problem = seekWithin(handle, g.total / 2, moved);
    PassResult middle;
    if (problem.empty())
        problem = readPass(handle, pattern, g.bytesFrom(moved), stopAfter, buffer, middle);
    if (problem.empty() && !whole) {
        // The end, from the start of the super-frame a part before it.
        const std::uint64_t partSamples = std::max<std::uint64_t>(partBytes / g.frameBytes, g.superFrameSamples);
        const std::int64_t target = std::max<std::int64_t>(g.total - std::int64_t(partSamples), 0);
        problem = seekWithin(handle, target, moved);
        PassResult tail;
        if (problem.empty())
            problem = readPass(handle, pattern, g.bytesFrom(moved), UINT64_MAX, buffer, tail);
    }
    return problem;
}

// The super-frames a pass from the start delivered (`ended` when it ended in
// -1) against what the file's bytes give through the reference decoder.
inline std::string compareWithReference(const std::vector<std::uint8_t>& file, const StreamHeader& header,
                                        std::uint64_t total, const std::vector<std::uint8_t>& delivered, bool ended)
{
    std::size_t offset = 0;
    for (std::uint64_t k = 0;; ++k) {
        const std::string which = "super-frame " + std::to_string(k);
        const ExpectedSuperFrame expected = expectedSuperFrame(file, header, k, total);
        if (!expected) {
            if (offset < delivered.size())
                return which + " delivered bytes, but by the reference a player gets -1 there";
            return {};
        }
        if (offset == delivered.size()) {
            if (ended)
                return which + " gave -1, but the reference decodes it";
            return {}; // the pass stopped after a part
        }
        const std::size_t held = std::min(expected->size(), delivered.size() - offset);
        const auto mismatch = std::mismatch(expected->begin(), expected->begin() + std::ptrdiff_t(held),
                                            delivered.begin() + std::ptrdiff_t(offset));
        if (mismatch.first != expected->begin() + std::ptrdiff_t(held))
            return which + " byte " + std::to_string(mismatch.first - expected->begin()) + " is " +
                   std::to_string(*mismatch.second) + ", the reference gives " + std::to_string(*mismatch.first);
        if (held < expected->size()) {
            if (ended)
                return which + " delivered " + std::to_string(held) + " bytes, the reference " +
                       std::to_string(expected->size());
            return {};
        }
        offset += held;
    }
}

// `fileBytes`, the whole file, when the first super-frames are to be held
// to the reference (at the base rate only).
inline std::string playOneFactor(const std::filesystem::path& file, const StreamDescription& description,
                                 const StreamHeader& header, const PlayPattern& pattern, const PlayLimits& limits,
                                 std::vector<std::uint8_t>& buffer, const std::vector<std::uint8_t>* fileBytes)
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
    PlayGeometry g;
    g.total = handle->getTotalSamples();
    g.frameBytes = std::uint64_t{zolf::outputBytesPerSample(description.bitsPerSample, pattern.outputBits)} *
                   description.zolfWords[zolf::channelCountWord];
    g.superFrameSamples = zolf::baseSamplesPerSuperFrame(header.zolfWords) * std::uint64_t(pattern.upsampleFactor);
    // The decoder exists, so its products fit in 64 bits.
    const std::uint64_t partBytes = playCost(header, pattern, limits).partBytes;
    if (g.total < 0)
        problem = "negative total samples";
    if (problem.empty() && getLengthMs(handle, 44100 * pattern.upsampleFactor) < 0)
        problem = "negative length";
    const bool reference = fileBytes != nullptr && pattern.upsampleFactor == 1;
    std::vector<std::uint8_t> firstBytes;
    bool firstEnded = false;
    if (problem.empty())
        problem = playPasses(handle, g, pattern, partBytes, buffer, reference ? &firstBytes : nullptr, firstEnded);
    if (problem.empty() && reference)
        problem = compareWithReference(*fileBytes, header, std::uint64_t(g.total), firstBytes, firstEnded);
    if (problem.empty() && seekDecoder(-7, handle) != 0)
        problem = "seek to a negative position did not go to 0";
    if (problem.empty()) {
        // Past the super-frame that holds the end, however long the stream.
        seekDecoder(std::max<std::int64_t>(INT32_MAX, g.total + std::int64_t(g.superFrameSamples)), handle);
        if (readDecoder(buffer.data(), pattern.readBytes, handle) != -1)
            problem = "a read after seeking past the end did not return -1";
    }
    closeDecoder(handle);
    return problem.empty() ? problem : problem + at;
}

struct RunOutcome {
    std::vector<ZOLFover::DecodeFault> faults;
    std::vector<std::uint8_t> bytes;
};

inline RunOutcome decodeRun(zolf::ParallelDecoder& decoder, std::uint64_t first, std::uint64_t count)
{
    RunOutcome run;
    run.faults.assign(count, ZOLFover::DecodeFault::none);
    run.bytes.assign(count * decoder.geometry().superFrameBytes(), 0);
    decoder.decodeRun(first, count, run.bytes.data(), run.faults.data());
    return run;
}

// The threaded decoder against one decoder: the same faults and, where they
// decoded, the same bytes. One run over the stream's last two parts, at
// least two super-frames so that the decoders take them out of order, and
// the run ends with the stream (a recorded length ends it inside the last).
inline std::string compareThreaded(const std::filesystem::path& file, const StreamHeader& header,
                                   const PlayPattern& pattern, const PlayLimits& limits)
{
    const std::string at = " at factor " + std::to_string(pattern.upsampleFactor);
    const auto factor = static_cast<std::uint32_t>(pattern.upsampleFactor);
    try {
        zolf::ParallelDecoder single(file, header, factor, pattern.outputBits, 1);
        zolf::ParallelDecoder threaded(file, header, factor, pattern.outputBits, limits.threads);
        const std::uint64_t total = single.geometry().superFrameCount();
        const std::uint64_t bytes = single.geometry().superFrameBytes();
        const PlayCost cost = playCost(header, pattern, limits);
        const std::uint64_t count =
            std::min(std::max<std::uint64_t>(2 * (cost.partBytes / std::max<std::uint64_t>(bytes, 1)), 2), total);
        const std::uint64_t first = total - count;
        const RunOutcome one = decodeRun(single, first, count);
        const RunOutcome many = decodeRun(threaded, first, count);
        const std::string run = " in the run of " + std::to_string(count) + " from " + std::to_string(first) + at;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t k = first + i;
            if (one.faults[i] != many.faults[i])
                return "super-frame " + std::to_string(k) + ": the threaded decoder says \"" +
                       std::string(ZOLFover::describeFault(many.faults[i])) + "\", one decoder \"" +
                       std::string(ZOLFover::describeFault(one.faults[i])) + "\"" + run;
            const std::uint32_t length = single.geometry().superFrameBytesAt(k);
            if (one.faults[i] == ZOLFover::DecodeFault::none &&
                std::memcmp(one.bytes.data() + i * bytes, many.bytes.data() + i * bytes, length) != 0)
                return "super-frame " + std::to_string(k) + " decoded to other bytes in the threaded decoder" + run;
        }
    } catch (const zolf::DecoderRefused&) {
        // Both refuse alike, as the handle's own open does.
    } catch (const std::exception& e) {
        return std::string("the threaded decoder threw: ") + e.what() + at;
    }
    return {};
}

} // namespace detail

// Empty when every call behaved; otherwise the first misbehaviour.
inline std::string playThrough(const std::filesystem::path& file, const PlayLimits& limits = {})
{
    const StreamDescription description = probeStream(file);
    if (description.openDecoder != openDecoder || description.readDecoder != readDecoder ||
        description.seekDecoder != seekDecoder || description.closeDecoder != closeDecoder ||
        description.getLengthMs != getLengthMs || description.handle != nullptr)
        return "the probe left an operation slot or the handle unset";

    StreamHeader header;
    std::vector<std::uint8_t> fileBytes;
    {
        platform::File opened(file);
        if (!opened.isOpen())
            return {};
        header = parseStreamHeader(opened);
        if (limits.reference && header.valid == 1 && opened.seek(0, platform::SeekOrigin::begin)) {
            fileBytes.resize(opened.size());
            fileBytes.resize(static_cast<std::size_t>(
                std::max(opened.read(fileBytes.data(), static_cast<std::uint32_t>(fileBytes.size())), 0)));
        }
    }
    if (description.isZolf != header.valid)
        return "the probe says isZolf " + std::to_string(description.isZolf) + " but the parse gives " +
               detail::describeHeader(header);

    std::vector<std::uint8_t> buffer;
    for (const PlayPattern& pattern : playPatterns)
        buffer.resize(std::max(buffer.size(), static_cast<std::size_t>(pattern.readBytes)));
    // Factors from the cheapest up. The threaded decoder goes at the
    // highest factor there is room for, where the reconstruction does the
    // most per super-frame.
    std::uint64_t spent = 0;
    const PlayPattern* threadedAt = nullptr;
    for (const PlayPattern& pattern : playPatterns) {
        const std::uint64_t storage =
            decoderBytesAt(header, static_cast<std::uint32_t>(pattern.upsampleFactor), pattern.outputBits);
        if (storage > limits.storageBytes)
            continue;
        // A geometry the factory refuses (storage 0) costs nothing to try.
        const detail::PlayCost cost = storage == 0 ? detail::PlayCost{} : detail::playCost(header, pattern, limits);
        const bool first = spent == 0 && threadedAt == nullptr;
        if (!first && cost.played() > limits.totalBytes - std::min(spent, limits.totalBytes))
            break;
        std::string problem = detail::playOneFactor(file, description, header, pattern, limits, buffer,
                                                    limits.reference ? &fileBytes : nullptr);
        if (!problem.empty())
            return problem;
        spent = detail::plusAtMost(spent, cost.played());
        if (storage > 0 && cost.superFrames >= 2 && storage <= limits.storageBytes / std::max(limits.threads, 1u) &&
            (threadedAt == nullptr || detail::plusAtMost(spent, cost.threaded()) <= limits.totalBytes)) {
            threadedAt = &pattern;
        }
    }
    if (header.valid == 1 && threadedAt != nullptr && limits.threads >= 2)
        return detail::compareThreaded(file, header, *threadedAt, limits);
    return {};
}

} // namespace zolffuzz
