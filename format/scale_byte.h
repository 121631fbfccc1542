#pragma once

#include <cstdint>

namespace zolf {

// A transformed block's scale: its scale byte k gives the magnitude k / 255,
// the code byte its sign (format/code_byte.h).
constexpr double scaleSteps = 255.0;

// The correctly rounded quotient, the same on every build.
inline double scaleMagnitude(std::uint8_t k) { return static_cast<double>(k) / scaleSteps; }

inline double blockScale(std::uint8_t k, bool negative)
{
    const double magnitude = scaleMagnitude(k);
    return negative ? -magnitude : magnitude;
}

// The scale byte nearest a magnitude of 0 to 1, halves rounded up.
inline std::uint8_t nearestScaleByte(double magnitude)
{
    return static_cast<std::uint8_t>(static_cast<int>(magnitude * scaleSteps + 0.5));
}

} // namespace zolf
