#pragma once

// What a player must hear from one super-frame of a stream at the base rate,
// worked out from the file's bytes alone: the MAP entries and the FIND span
// read as the format lays them out, the anchors from the data chunk, the
// reference decoder (reference_decoder.h) on those bytes, and its samples
// clamped, truncated and interleaved into the output width. The decode
// target and the corpus replay hold the handle's first super-frames to it,
// byte for byte, which covers what the super-frame target cannot: the walk
// from a super-frame's index to its bytes and anchors, and the output.
// Header-only, like play_through.h.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "format/chunks.h"
#include "format/little_endian.h"
#include "format/zolf_words.h"
#include "fuzz/reference_decoder.h"
#include "stream/decoder_factory.h"
#include "stream/sample_types.h"
#include "stream/stream_header.h"

namespace zolffuzz {

// The bytes super-frame k yields, or nothing when it cannot be decoded.
using ExpectedSuperFrame = std::optional<std::vector<std::uint8_t>>;

namespace detail {

// A file position the reader can move to and read `count` bytes from.
inline bool readable(const std::vector<std::uint8_t>& file, std::uint64_t position, std::uint64_t count)
{
    return position <= static_cast<std::uint64_t>(INT32_MAX) && position + count <= file.size();
}

template <typename Sample>
ExpectedSuperFrame expectedAt(const std::vector<std::uint8_t>& file, const StreamHeader& h, std::uint64_t k,
                              std::uint64_t outputSamples)
{
    const ZOLFover::DecoderParameters p = zolf::decoderParametersFor(h, 1, h.bitsPerSample);
    const std::uint64_t count = zolf::wholeSuperFrames(zolf::dataFrames(h.dataSize, h.blockAlign), h.zolfWords);
    const std::uint64_t base = zolf::baseSamplesPerSuperFrame(h.zolfWords);
    // Past the recorded length, or past the last whole super-frame, the stream ends.
    if (k * base >= outputSamples || k >= count)
        return std::nullopt;
    // The MAP entry of k and the next one, or the FIND size after the last.
    const std::uint64_t entry = h.mapStart + zolf::mapEntryBytes * k;
    const bool last = k + 1 >= count;
    if (!readable(file, entry, zolf::mapEntryBytes * (last ? 1 : 2)))
        return std::nullopt;
    const std::uint64_t start = zolf::loadU64(file.data() + entry);
    const std::uint64_t end = last ? h.findSize : zolf::loadU64(file.data() + entry + zolf::mapEntryBytes);
    const std::uint64_t position = std::uint64_t{h.findStart} + start;
    if (end < start || start > UINT32_MAX || position > static_cast<std::uint64_t>(INT32_MAX) ||
        position >= file.size() || end == start)
        return std::nullopt;
    // Bytes past the span's end or the file's end are never delivered; a
    // well-formed super-frame never needs more than the reader's buffer.
    const auto held = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - start, file.size() - position));

    // At the stream's own width, stored samples are taken as they are (only
    // 16-bit streams decoded to 32 bits are scaled).
    const ConvertStored convert = [](const std::uint8_t* q) {
        return static_cast<double>(zolf::StoredSample<Sample>::load(q));
    };
    const std::uint64_t anchorsAt = h.dataStart + k * base * sizeof(Sample);
    if (!readable(file, anchorsAt, base * sizeof(Sample)))
        return std::nullopt;
    std::vector<double> anchors(base);
    for (std::uint64_t i = 0; i < base; ++i)
        anchors[i] = convert(file.data() + anchorsAt + i * sizeof(Sample));

    const ReferenceDecode decoded = referenceDecode(p, file.data() + position, held, anchors, convert);
    if (!decoded.wellFormed)
        return std::nullopt;
    // Clamped to the output range (a NaN to its top), truncated toward zero,
    // frame after frame; the last super-frame of a recorded length ends early.
    const std::uint64_t frames = std::min(outputSamples - std::min(outputSamples, k * base), base);
    std::vector<std::uint8_t> pcm(frames * p.channelCount * sizeof(Sample));
    std::uint8_t* out = pcm.data();
    for (std::uint64_t i = 0; i < frames; ++i) {
        for (std::uint32_t c = 0; c < p.channelCount; ++c, out += sizeof(Sample)) {
            double x = decoded.samples[c * base + i];
            if (!(x <= zolf::OutputSample<Sample>::high))
                x = zolf::OutputSample<Sample>::high;
            else if (x < zolf::OutputSample<Sample>::low)
                x = zolf::OutputSample<Sample>::low;
            zolf::OutputSample<Sample>::store(out, x);
        }
    }
    return pcm;
}

} // namespace detail

// Super-frame k at the base rate and the stream's own width (16-bit streams
// as 16-bit output), for a stream whose decoder opened and reports
// `outputSamples` in all; none when a player gets -1 for it instead.
inline ExpectedSuperFrame expectedSuperFrame(const std::vector<std::uint8_t>& file, const StreamHeader& header,
                                             std::uint64_t k, std::uint64_t outputSamples)
{
    switch (header.bitsPerSample) {
    case 8: return detail::expectedAt<unsigned char>(file, header, k, outputSamples);
    case 16: return detail::expectedAt<short>(file, header, k, outputSamples);
    default: return detail::expectedAt<int>(file, header, k, outputSamples);
    }
}

} // namespace zolffuzz
