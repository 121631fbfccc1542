#pragma once

#include <cstdint>

#include "stream/stream_header.h"
#include "superframe/decoder_parameters.h"

namespace zolf {

// What a decoder of one stream delivers at one factor and output width: the
// output format and the super-frames it comes in. Positions and counts of
// output samples are 64-bit: a long stream at a high factor passes 2^32.
class OutputGeometry {
public:
    OutputGeometry() = default;
    // The output of a decoder built with `parameters` for the stream of
    // `header`, with samples of `outputBytes`: parameters that
    // checkDecoderGeometry accepts, so that every size of one super-frame
    // fits its type. The super-frames are those of the parameters, as the
    // decoder sizes its own storage.
    OutputGeometry(const StreamHeader& header, const ZOLFover::DecoderParameters& parameters,
                   std::uint32_t outputBytes);

    int channels() const { return channelCount; }
    int outputBits() const { return static_cast<int>(bytesPerSample * 8); }
    std::uint32_t sampleRate() const { return outputRate; }
    std::uint64_t superFrameCount() const { return superFrames; }
    // Output bytes and output samples per channel of one super-frame.
    std::uint32_t superFrameBytes() const { return bytesPerSuperFrame; }
    std::uint64_t superFrameSamples() const { return samplesPerSuperFrame; }
    // Output samples per channel of the whole stream: every whole
    // super-frame, or the length its encoder recorded, which ends inside
    // the last one.
    std::uint64_t totalSamples() const { return outputSamples; }
    // Output bytes delivered of super-frame `index`: superFrameBytes(),
    // fewer for the last one of a stream that records its length, 0 past
    // the end.
    std::uint32_t superFrameBytesAt(std::uint64_t index) const;

private:
    int channelCount = 0;
    std::uint32_t bytesPerSample = 0;
    std::uint32_t outputRate = 0;
    std::uint64_t superFrames = 0;
    std::uint32_t bytesPerSuperFrame = 0;
    std::uint64_t samplesPerSuperFrame = 0;
    std::uint64_t outputSamples = 0;
};

} // namespace zolf
