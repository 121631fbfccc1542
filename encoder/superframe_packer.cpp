/*
 * Turns the block lists of a super-frame into bytes by walking them once per kind of field, so
 * that like fields lie together instead of block by block. The size is summed first from the same
 * blocks, and the passes then append to one reserved buffer.
 */
#include "encoder/superframe_packer.h"

namespace ZOLFencoding {

namespace {

void appendSample(std::vector<std::uint8_t>& out, std::int32_t value, std::uint32_t bytesPerSample)
{
    // Shifting the unsigned form takes the low bytes of the two's complement value: -2 in two
    // bytes gives FE, then FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::uint32_t i = 0; i < bytesPerSample; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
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
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(packedSize(channels, bytesPerSample)));
    for (const BlockList& channel : channels)
        for (const Block& block : channel)
            out.push_back(codeOf(block));
    // Channel 0 is skipped here, just as packedSize passes c > 0 to leave its offsets uncounted.
    for (std::size_t c = 1; c < channels.size(); ++c)
        for (const Block& block : channels[c])
            appendSample(out, block.offset, bytesPerSample);
    for (const BlockList& channel : channels)
        for (const Block& block : channel)
            if (!block.flat)
                out.push_back(zolf::domainIndexByte(block.domainIndex));
    for (const BlockList& channel : channels)
        for (const Block& block : channel)
            if (!block.flat)
                out.push_back(block.scaleByte);
    return out;
}

} // namespace ZOLFencoding
