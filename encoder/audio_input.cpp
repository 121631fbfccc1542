/*
 * Scales floating-point samples to the top of 32 bits, and serves audio held in memory block by
 * block.
 */
#include "encoder/audio_input.h"

#include <algorithm>
#include <cmath>

namespace ZOLFencoding {

std::int32_t fullScaleSample(double value, int bits, std::uint64_t& clipped)
{
    const double scale = std::ldexp(1.0, bits - 1);
    if (std::isnan(value)) {
        ++clipped;
        return 0;
    }
    if (value > 1.0 || value < -1.0)
        ++clipped;
    // At 16 bits, 1.0 rounds to 32768 and is held to 32767, yet isn't counted as clipped.
    const double nearest = std::clamp(std::round(value * scale), -scale, scale - 1.0);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(nearest) * (std::int64_t{1} << (32 - bits)));
}

std::uint64_t MemoryAudioSource::read(std::int32_t* destination, std::uint64_t count)
{
    // position never passes frames(), so the unsigned difference can't wrap; at the end it gives
    // 0.
    const std::uint64_t frames = std::min(count, audio.frames() - position);
    const auto channels = static_cast<std::size_t>(audio.channels);
    std::copy_n(audio.samples.begin() + static_cast<std::ptrdiff_t>(position * channels),
                static_cast<std::size_t>(frames) * channels, destination);
    position += frames;
    return frames;
}

} // namespace ZOLFencoding
