#pragma once

#include <cstdint>

#include "format/chunks.h"
#include "format/little_endian.h"

namespace zolf {

// A stream holds whole super-frames, so an encoder pads the audio it was
// given with silence. Our encoder records the length of that audio in a
// chunk of its own right after the FIND body (after FIND's pad byte when
// its size is odd): "ZLEN", 12 bytes, the frame count as a 64-bit value
// and the rate it is counted at as a 32-bit value, which is the data
// chunk's rate times 2^k (the rate of a master the base rate came from).
// The chunk walk ends at FIND and never reads it, and streams of other
// encoders lack it: without it, every whole super-frame is output.
constexpr std::uint32_t lengthChunkId = chunkId("ZLEN");
constexpr std::uint32_t lengthChunkSize = 12;
constexpr std::uint32_t lengthChunkBytes = chunkHeaderBytes + lengthChunkSize;

struct TrueLength {
    std::uint64_t frames = 0; // 0: no length recorded
    std::uint32_t rate = 0;
};

// Where the chunk's header starts, for a FIND body at findStart of findSize bytes.
constexpr std::uint64_t lengthChunkPosition(std::uint64_t findStart, std::uint64_t findSize)
{
    return findStart + findSize + (findSize & 1);
}

inline void storeLengthChunk(std::uint8_t* p, TrueLength length)
{
    storeChunkHeader(p, ChunkHeader{lengthChunkId, lengthChunkSize});
    storeU64(p + chunkHeaderBytes, length.frames);
    storeU32(p + chunkHeaderBytes + 8, length.rate);
}

// The length held by lengthChunkBytes bytes, or none when they are not such a chunk.
inline TrueLength loadLengthChunk(const std::uint8_t* p)
{
    const ChunkHeader header = loadChunkHeader(p);
    if (header.id != lengthChunkId || header.size != lengthChunkSize)
        return TrueLength{};
    return TrueLength{loadU64(p + chunkHeaderBytes), loadU32(p + chunkHeaderBytes + 8)};
}

} // namespace zolf
