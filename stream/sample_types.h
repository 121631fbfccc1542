#pragma once

#include <cstdint>

#include "format/little_endian.h"

namespace zolf {

// How a stored sample type is read from little-endian bytes: 8-bit values
// zero-extended (kept as 0..255, not re-centred), wider ones sign-extended.
template <typename In>
struct StoredSample;

template <>
struct StoredSample<unsigned char> {
    static std::int32_t load(const std::uint8_t* p) { return p[0]; }
};

template <>
struct StoredSample<short> {
    static std::int32_t load(const std::uint8_t* p) { return static_cast<std::int16_t>(loadU16(p)); }
};

template <>
struct StoredSample<int> {
    static std::int32_t load(const std::uint8_t* p) { return static_cast<std::int32_t>(loadU32(p)); }
};

// The range of an output sample type and how it is written.
template <typename Out>
struct OutputSample;

template <>
struct OutputSample<unsigned char> {
    static constexpr double high = 255.0;
    static constexpr double low = 0.0;
    static void store(std::uint8_t* p, double x) { p[0] = static_cast<std::uint8_t>(static_cast<int>(x)); }
};

template <>
struct OutputSample<short> {
    static constexpr double high = 32767.0;
    static constexpr double low = -32768.0;
    static void store(std::uint8_t* p, double x)
    {
        storeU16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(x)));
    }
};

template <>
struct OutputSample<int> {
    static constexpr double high = 2147483647.0;
    static constexpr double low = -2147483648.0;
    static void store(std::uint8_t* p, double x)
    {
        storeU32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(x)));
    }
};

} // namespace zolf
