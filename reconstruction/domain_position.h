#pragma once

#include <cmath>
#include <cstdint>

namespace ZOLFdecoding {

// First sample of a block's domain, in output samples from the frame start:
// (U / D) x index, each step rounded to double, truncated toward zero. The
// order of the two operations is part of the format: 1/49 x 49 comes out
// just below 1 and starts the domain at 0.
//
// Returned as a double so that callers can test it against the frame before
// converting: a divisor of 0 gives infinity or NaN, never a valid start.
inline double domainStart(std::uint32_t domainIndex, std::uint32_t upsampleFactor,
                          std::uint32_t domainPositionDivisor)
{
    const double q = static_cast<double>(upsampleFactor) / static_cast<double>(domainPositionDivisor);
    const double p = q * static_cast<double>(domainIndex);
    return std::trunc(p);
}

// True when the 2 x length samples from `start` lie inside a frame of
// `frameLength` samples. Written so that NaN fails.
inline bool domainFitsFrame(double start, std::uint32_t length, std::uint32_t frameLength)
{
    return start >= 0.0 && start + 2.0 * static_cast<double>(length) <= static_cast<double>(frameLength);
}

} // namespace ZOLFdecoding
