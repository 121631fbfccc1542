#pragma once

#include <cstdint>
#include <vector>

namespace ZOLFencoding {

// One coded block of one channel: a run of 2^exponent base-rate samples,
// either flat (the offset throughout) or the offset plus a scaled copy of a
// prepared domain of twice its length taken from earlier in the same frame.
struct Block {
    std::uint8_t exponent = 0; // length 2^exponent base-rate samples
    bool flat = true;
    bool reversed = false;
    bool negative = false;
    std::uint8_t scaleByte = 0;    // scale magnitude in 255ths
    std::uint16_t domainIndex = 0; // 11 bits
    std::int32_t offset = 0;       // stored value; channel 0 takes it from the data chunk

    std::uint32_t length() const { return std::uint32_t{1} << exponent; }
    double scale() const
    {
        const double magnitude = static_cast<double>(scaleByte) / 255.0;
        return negative ? -magnitude : magnitude;
    }
};

constexpr std::uint16_t maxDomainIndex = 2047;
// Transformed blocks are 1, 2, 4 or 8 base-rate samples long.
constexpr std::uint8_t maxTransformedExponent = 3;

// The code byte: bit 7 flat; a flat block's exponent in bits 0-6; a
// transformed block's exponent in bits 5-6, reversal in bit 4, a negative
// scale in bit 3 and bits 8-10 of the domain index in bits 0-2.
inline std::uint8_t codeOf(const Block& block)
{
    if (block.flat)
        return static_cast<std::uint8_t>(0x80 | (block.exponent & 0x7F));
    return static_cast<std::uint8_t>((block.exponent & 3) << 5 | (block.reversed ? 0x10 : 0) |
                                     (block.negative ? 0x08 : 0) | ((block.domainIndex >> 8) & 7));
}

// Bytes a block adds to a super-frame: its code, its stored offset on
// channels 1 and up, a domain-index and a scale byte when transformed.
inline std::uint32_t blockBytes(const Block& block, bool storesOffset, std::uint32_t bytesPerSample)
{
    return 1 + (storesOffset ? bytesPerSample : 0) + (block.flat ? 0 : 2);
}

using BlockList = std::vector<Block>;

} // namespace ZOLFencoding
