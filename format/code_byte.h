#pragma once

#include <cstdint>

namespace zolf {

// The code byte that opens every block of a compressed super-frame.
//
//   bit 7     1: flat, the offset throughout the block
//   flat      bits 0-6: the length exponent, taken modulo 32
//   otherwise bits 5-6: the length exponent, 0 to 3
//             bit 4: the domain is reversed
//             bit 3: the scale is negative
//             bits 0-2: bits 8-10 of the domain index, whose bits 0-7 are
//             the block's domain-index byte
//
// A block is 2^exponent base-rate samples long.

constexpr unsigned maxTransformedExponent = 3;
constexpr std::uint32_t maxDomainIndex = 2047;

constexpr bool isFlatCode(std::uint8_t code) { return (code & 0x80u) != 0; }

// Modulo 32 for a flat block, so that shifting a 32-bit 1 by it is defined.
constexpr unsigned codeExponent(std::uint8_t code)
{
    return isFlatCode(code) ? (code & 0x7Fu) % 32u : (code >> 5) & 0x03u;
}

constexpr bool codeReversed(std::uint8_t code) { return (code & 0x10u) != 0; }
constexpr bool codeNegative(std::uint8_t code) { return (code & 0x08u) != 0; }

// The whole domain index of a transformed block, from its code and its
// domain-index byte.
constexpr std::uint32_t codeDomainIndex(std::uint8_t code, std::uint8_t domainIndexByte)
{
    return static_cast<std::uint32_t>(code & 0x07u) << 8 | domainIndexByte;
}

constexpr std::uint8_t domainIndexByte(std::uint32_t domainIndex)
{
    return static_cast<std::uint8_t>(domainIndex & 0xFFu);
}

// Exponents above 127 keep their low seven bits.
constexpr std::uint8_t flatCode(unsigned exponent)
{
    return static_cast<std::uint8_t>(0x80u | (exponent & 0x7Fu));
}

// Each field keeps the bits it has room for.
constexpr std::uint8_t transformedCode(unsigned exponent, bool reversed, bool negative, std::uint32_t domainIndex)
{
    return static_cast<std::uint8_t>((exponent & 0x03u) << 5 | (reversed ? 0x10u : 0u) | (negative ? 0x08u : 0u) |
                                     ((domainIndex >> 8) & 0x07u));
}

} // namespace zolf
