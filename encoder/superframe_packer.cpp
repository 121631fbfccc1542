/*
 * Turns a super-frame's blocks into one byte vector in two passes: packedSize adds up the bytes,
 * then packSuperFrame fills a buffer of that size through a raw pointer. Nothing checks the
 * pointer against the end, so both must agree on what a block stores.
 */
#include "encoder/superframe_packer.h"

namespace ZOLFencoding {

namespace {

// Stores the value's low bytes, lowest first, and returns the position after them: -3 in 2 bytes
// becomes FD FF.
std::uint8_t* writeSample(std::uint8_t* at, std::int32_t value, std::uint32_t bytesPerSample)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::uint32_t i = 0; i < bytesPerSample; ++i)
        *at++ = static_cast<std::uint8_t>(bits >> (8 * i));
    return at;
}

} // namespace

std::uint64_t packedSize(const std::vector<BlockList>& channels, std::uint32_t bytesPerSample)
{
    std::uint64_t size = 0;
    for (std::size_t c = 0; c < channels.size(); ++c)
        for (const Block& block : channels[c])
            size += blockBytes(block, c > 0, bytesPerSample);
    return size;
}

std::vector<std::uint8_t> packSuperFrame(const std::vector<BlockList>& channels, std::uint32_t bytesPerSample)
{
    // Sized once and written through a pointer: pushing byte by byte was
    // most of this time.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(packedSize(channels, bytesPerSample)));
    std::uint8_t* at = out.data();
    for (const BlockList& channel : channels)
        for (const Block& block : channel)
            *at++ = codeOf(block);
    // Channel 0 is left out: with 2-byte samples a transformed block takes 3 bytes there and 5 in
    // channel 1.
    for (std::size_t c = 1; c < channels.size(); ++c)
        for (const Block& block : channels[c])
            at = writeSample(at, block.offset, bytesPerSample);
    for (const BlockList& channel : channels)
        for (const Block& block : channel)
            if (!block.flat)
                *at++ = zolf::domainIndexByte(block.domainIndex);
    for (const BlockList& channel : channels)
        for (const Block& block : channel)
            if (!block.flat)
                *at++ = block.scaleByte;
    return out;
}

} // namespace ZOLFencoding
