#pragma once

#include <algorithm>
#include <cstdint>

namespace ZOLFover {

// Construction values of a stream decoder.
struct DecoderParameters {
    std::int32_t mixingSelector = 1;         // 1 L+R, 2 L-R, other none
    std::uint32_t framesPerSuperFrame = 0;   // F
    std::uint32_t samplesPerFrame = 0;       // N, base-rate samples
    std::uint32_t bitsPerSample = 0;         // width of a stored sample: 8, 16 or 32
    std::uint32_t upsampleFactor = 0;        // U
    std::uint32_t channelCount = 0;
    std::uint32_t domainPositionDivisor = 0; // D
};

// The most bytes the four sections of one super-frame can take: every
// block one base-rate sample long and transformed, so each channel has F x N
// blocks of a code, a domain-index and a scale byte, and channels 1 and up
// store an offset for each. It does not depend on the upsample factor, and
// no byte of a MAP span past it is ever unpacked.
inline std::uint64_t largestSuperFrameBytes(const DecoderParameters& p)
{
    const std::uint64_t blocks = std::uint64_t{p.framesPerSuperFrame} * p.samplesPerFrame;
    const std::uint64_t channels = p.channelCount;
    const std::uint64_t storedOffsets = channels == 0 ? 0 : channels - 1;
    return blocks * (3 * channels + (p.bitsPerSample / 8) * storedOffsets);
}

// The capacity of the compressed super-frame buffer: at least one stored
// sample's width per output sample of every channel, as decoders have always
// allocated, and at least the largest super-frame, so that whether a
// super-frame decodes never depends on the factor it is decoded at.
inline std::uint64_t superFrameBufferBytes(const DecoderParameters& p)
{
    const std::uint64_t perOutputSample = std::uint64_t{p.bitsPerSample / 8} * p.upsampleFactor *
                                          p.samplesPerFrame * p.channelCount * p.framesPerSuperFrame;
    return std::max(perOutputSample, largestSuperFrameBytes(p));
}

} // namespace ZOLFover
