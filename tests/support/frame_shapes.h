#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace zolftest {

// Test material for frame encoders, sample k at `factor` output samples per
// base-rate sample.
enum class FrameShape { steps, sine, noise, constant };

inline double frameShapeAt(FrameShape shape, std::uint32_t k, std::uint32_t factor, std::mt19937& random)
{
    const double t = static_cast<double>(k) / factor;
    switch (shape) {
    case FrameShape::steps: return ((k / (24 * factor)) % 3) * 900.0 - 900.0;
    case FrameShape::sine: return 8000.0 * std::sin(0.05 * t) + 2000.0 * std::sin(0.31 * t);
    case FrameShape::noise: return std::uniform_real_distribution<double>(-3000.0, 3000.0)(random);
    case FrameShape::constant: return 1234.0;
    }
    return 0.0;
}

} // namespace zolftest
