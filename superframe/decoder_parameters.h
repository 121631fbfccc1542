#pragma once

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

} // namespace ZOLFover
