#pragma once

#include <cstdint>
#include <cstring>

// Decoded samples, as the decoder writes them (little-endian, unsigned
// 8-bit or signed 16- or 32-bit, as a WAVE file holds them), widened to
// left-justified 32 bits.
namespace zolfapi {

inline std::int32_t leftJustified(const std::uint8_t* sample, int bytes)
{
    switch (bytes) {
    case 1: return static_cast<std::int32_t>(static_cast<std::uint32_t>(sample[0] ^ 0x80u) << 24);
    case 2: return static_cast<std::int32_t>((std::uint32_t{sample[0]} << 16) | (std::uint32_t{sample[1]} << 24));
    default:
        return static_cast<std::int32_t>(std::uint32_t{sample[0]} | (std::uint32_t{sample[1]} << 8) |
                                         (std::uint32_t{sample[2]} << 16) | (std::uint32_t{sample[3]} << 24));
    }
}

inline void widenToS32(const std::uint8_t* raw, int bytes, std::int32_t* out, std::uint64_t samples)
{
    for (std::uint64_t i = 0; i < samples; ++i)
        out[i] = leftJustified(raw + i * static_cast<std::uint64_t>(bytes), bytes);
}

// Full scale +-1.0: a left-justified sample divided by 2^31, which a float
// holds exactly for 8- and 16-bit samples.
inline void widenToFloat(const std::uint8_t* raw, int bytes, float* out, std::uint64_t samples)
{
    constexpr double scale = 1.0 / 2147483648.0;
    for (std::uint64_t i = 0; i < samples; ++i)
        out[i] = static_cast<float>(leftJustified(raw + i * static_cast<std::uint64_t>(bytes), bytes) * scale);
}

} // namespace zolfapi
