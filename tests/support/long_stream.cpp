/*
 * Builds a stream whose every sample follows from its channel and frame number, so a test can work
 * out the value at a position without decoding up to it. The sample formula feeds the layout
 * builder: channel 0's values become the anchors, channel 1's go into its blocks. Tests must use
 * the same formula for what they expect, so a change to it moves both sides together.
 */
#include "tests/support/long_stream.h"

#include "format/length_chunk.h"

namespace zolftest {

// Steps of odd sizes wrap round 16 bits only after 65536 frames, far more
// than a read spans.
std::int16_t longStreamSample(std::uint32_t channel, std::uint64_t frame)
{
    // The steps alone repeat every 2^16 frames; the count of those turns
    // keeps frames 2^16 apart (2^30 output frames at 2^14) apart too.
    const std::uint64_t step = channel == 0 ? 7919 : 104729;
    // For channel 0, frame 0 gives 1000 and frame 65536 gives 1031: the step's product is 0 modulo
    // 2^16 there, and only the turn differs.
    const std::uint64_t turn = (frame >> 16) * 31;
    // The sum is cut to its low 16 bits, then read as signed: channel 1 at frame 1 gives 104729 +
    // 2000 = 106729, cut to 41193, stored as -24343.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(frame * step + turn + 1000 * (channel + 1)));
}

std::uint8_t longStreamSample8(std::uint64_t frame)
{
    return static_cast<std::uint8_t>(longStreamSample(0, frame));
}

ZolfFileLayout longStream(const LongStreamOptions& options)
{
    const std::uint32_t channelCount = options.mono8 ? 1 : longStreamChannels;
    const unsigned bits = options.mono8 ? 8 : 16;
    ZolfFileLayout fixture;
    fixture.sampleRate = options.sampleRate;
    fixture.framesPerSuperFrame = 2;
    fixture.samplesPerFrame = longStreamBaseFramesPerSuperFrame / 2;
    fixture.channelCount = channelCount;
    fixture.bitsPerSample = static_cast<std::uint16_t>(bits);
    fixture.mixingMode = 2;
    fixture.anchors.reserve(std::size_t{options.superFrames} * longStreamBaseFramesPerSuperFrame);
    fixture.superFrames.reserve(options.superFrames);
    std::uint64_t findSize = 0;
    for (std::uint64_t k = 0; k < options.superFrames; ++k) {
        std::vector<std::vector<BlockFields>> channels(channelCount);
        for (std::uint64_t i = 0; i < longStreamBaseFramesPerSuperFrame; ++i) {
            const std::uint64_t frame = k * longStreamBaseFramesPerSuperFrame + i;
            fixture.anchors.push_back(options.mono8 ? longStreamSample8(frame) : longStreamSample(0, frame));
            // Exponent 0 makes a block one sample long, so each channel gets eight blocks per
            // super-frame, matching the two frames of four samples set above.
            channels[0].push_back(flatBlock(0));
            if (!options.mono8)
                channels[1].push_back(flatBlock(0, longStreamSample(1, frame)));
        }
        fixture.superFrames.push_back(packSuperFrame(channels, bits));
        findSize += fixture.superFrames.back().size();
    }
    if (options.recordedFrames != 0) {
        // Chunks after the FIND body start at even positions.
        fixture.trailing.assign(static_cast<std::size_t>(findSize % 2), 0);
        const std::size_t at = fixture.trailing.size();
        fixture.trailing.resize(at + zolf::lengthChunkBytes);
        // The address is taken after the resize, which may move the bytes.
        zolf::storeLengthChunk(fixture.trailing.data() + at,
                               zolf::TrueLength{options.recordedFrames, options.sampleRate});
    }
    return fixture;
}

} // namespace zolftest
