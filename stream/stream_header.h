#pragma once

#include <cstdint>

#include "format/chunks.h"
#include "format/length_chunk.h"
#include "format/zolf_words.h"

// What the container parser read of one file.
struct StreamHeader {
    std::uint32_t riffId = 0;
    std::uint32_t riffSize = 0;
    std::uint32_t waveId = 0;
    std::uint32_t fmtId = 0;
    std::uint32_t fmtSize = 0; // always zolf::fmtBodyBytes, whatever the chunk declares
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
    // The length of the audio the stream was made from, read after the walk
    // (stream/true_length.h): frames 0 when the stream records none that
    // fits. trueLengthIgnored is 1 when a length chunk is there but does not
    // fit the stream.
    zolf::TrueLength trueLength{};
    std::uint8_t trueLengthIgnored = 0;
    std::uint32_t dataStart = 0;
    std::uint32_t mapStart = 0;
    std::uint32_t findStart = 0;
};
