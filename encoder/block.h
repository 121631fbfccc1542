#pragma once

#include <cstdint>
#include <vector>

#include "format/code_byte.h"
#include "format/scale_byte.h"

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
    std::uint16_t domainIndex = 0; // up to zolf::maxDomainIndex
    std::int32_t offset = 0;       // stored value; channel 0 takes it from the data chunk

    std::uint32_t length() const { return std::uint32_t{1} << exponent; }
    double scale() const { return zolf::blockScale(scaleByte, negative); }
};

inline std::uint8_t codeOf(const Block& block)
{
    return block.flat ? zolf::flatCode(block.exponent)
                      : zolf::transformedCode(block.exponent, block.reversed, block.negative, block.domainIndex);
}

// Bytes a block adds to a super-frame: its code, its stored offset on
// channels 1 and up, a domain-index and a scale byte when transformed.
inline std::uint32_t blockBytes(const Block& block, bool storesOffset, std::uint32_t bytesPerSample)
{
    return 1 + (storesOffset ? bytesPerSample : 0) + (block.flat ? 0 : 2);
}

using BlockList = std::vector<Block>;

} // namespace ZOLFencoding
