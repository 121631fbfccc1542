#pragma once

#include <cstdint>

#include "format/little_endian.h"

namespace zolf {

// A chunk identifier as four bytes read from the file, compared byte by byte
// (stored little-endian: "ZOLF" is 'Z' | 'O' << 8 | ...).
constexpr std::uint32_t chunkId(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

constexpr std::uint32_t riffChunkId = chunkId("RIFF");
constexpr std::uint32_t waveFormId = chunkId("WAVE");
constexpr std::uint32_t fmtChunkId = chunkId("fmt ");
constexpr std::uint32_t dataChunkId = chunkId("data");
constexpr std::uint32_t zolfChunkId = chunkId("ZOLF");
constexpr std::uint32_t mapChunkId = chunkId("MAP ");
constexpr std::uint32_t findChunkId = chunkId("FIND");

// A file opens with "RIFF", the size of the rest and "WAVE".
constexpr std::uint32_t riffHeaderBytes = 12;

constexpr std::uint16_t pcmFormatTag = 1;
// The part of a fmt chunk that is read; a longer chunk's rest is stepped over.
constexpr std::uint32_t fmtBodyBytes = 16;

// Every chunk starts with its id and the size of the body that follows.
struct ChunkHeader {
    std::uint32_t id = 0;
    std::uint32_t size = 0;
};

constexpr std::uint32_t chunkHeaderBytes = 8;

inline ChunkHeader loadChunkHeader(const std::uint8_t* p)
{
    return ChunkHeader{loadU32(p), loadU32(p + 4)};
}

inline void storeChunkHeader(std::uint8_t* p, ChunkHeader header)
{
    storeU32(p, header.id);
    storeU32(p + 4, header.size);
}

// The ZOLF chunk header starts one byte before the declared end of the data
// chunk, so a writer declares one byte more than its samples and the header
// follows the last sample. The sum wraps in 32 bits, as the chunk walk's
// positions do.
constexpr std::uint32_t zolfHeaderOverlap = 1;

constexpr std::uint32_t zolfHeaderStart(std::uint32_t dataStart, std::uint32_t dataSize)
{
    return dataStart + dataSize - zolfHeaderOverlap;
}

constexpr std::uint64_t declaredDataSize(std::uint64_t sampleBytes)
{
    return sampleBytes + zolfHeaderOverlap;
}

// Sample frames of the data chunk; a block align of 0 holds none.
constexpr std::uint32_t dataFrames(std::uint32_t dataSize, std::uint16_t blockAlign)
{
    return blockAlign == 0 ? 0 : dataSize / blockAlign;
}

// The ZOLF body: eight 32-bit words (format/zolf_words.h).
constexpr std::uint32_t zolfChunkSize = 32;

// The MAP body holds one entry per super-frame: the 64-bit offset of its
// bytes in the FIND body.
constexpr std::uint32_t mapEntryBytes = 8;

} // namespace zolf
