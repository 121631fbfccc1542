#pragma once

#include <cstdint>
#include <vector>

#include "encoder/block.h"

namespace ZOLFencoding {

// Lays out one compressed super-frame: the codes of every channel, the
// stored offsets of channels 1 and up, then the domain-index bytes and the
// scale bytes of every transformed block, channel after channel.
std::vector<std::uint8_t> packSuperFrame(const std::vector<BlockList>& channels, std::uint32_t bytesPerSample);

// The size packSuperFrame gives, without packing.
std::uint64_t packedSize(const std::vector<BlockList>& channels, std::uint32_t bytesPerSample);

} // namespace ZOLFencoding
