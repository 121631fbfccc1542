#pragma once

#include <array>
#include <cstdint>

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

constexpr std::uint32_t zolfChunkSize = 32;
constexpr std::uint16_t pcmFormatTag = 1;

// Positions of the eight ZOLF words.
enum ZolfWord : std::size_t {
    word0 = 0,
    framesPerSuperFrameWord = 1,
    samplesPerFrameWord = 2,
    word3 = 3,
    domainPositionDivisorWord = 4,
    channelCountWord = 5,
    mixingModeWord = 6,
    word7 = 7,
};

using ZolfWords = std::array<std::uint32_t, 8>;

} // namespace zolf

// What the container parser read of one file.
struct StreamHeader {
    std::uint32_t riffId = 0;
    std::uint32_t riffSize = 0;
    std::uint32_t waveId = 0;
    std::uint32_t fmtId = 0;
    std::uint32_t fmtSize = 0; // always 16, whatever the chunk declares
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataId = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t zolfId = zolf::zolfChunkId;
    std::uint32_t zolfSize = 0;
    zolf::ZolfWords zolfWords{};
    std::uint32_t mapId = zolf::mapChunkId;
    std::uint32_t mapSize = 0;
    std::uint32_t findId = zolf::findChunkId;
    std::uint32_t findSize = 0;
    std::uint8_t valid = 0; // 1 when the whole ZOLF layout was read
    std::uint32_t dataStart = 0;
    std::uint32_t mapStart = 0;
    std::uint32_t findStart = 0;
};
