#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/chunks.h"
#include "format/little_endian.h"

namespace zolf {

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

constexpr std::size_t zolfWordCount = zolfChunkSize / 4;

using ZolfWords = std::array<std::uint32_t, zolfWordCount>;

// The words' names, in order, as listings show them.
constexpr std::array<const char*, zolfWordCount> zolfWordNames = {
    "word0", "framesPerSuperFrame", "samplesPerFrame", "word3", "domainPositionDivisor", "channelCount",
    "mixingMode", "word7"};

// Values of the mixingMode word: how channels 0 and 1 hold left and right.
// Any other value mixes as midSideMixing does.
enum MixingMode : std::uint32_t {
    midSideMixing = 0, // (L + R)/2 and (L - R)/2
    sideMidMixing = 1, // (L - R)/2 and (L + R)/2
    noMixing = 2,      // L and R as they are
};

// The words in order, each little-endian: zolfChunkSize bytes.
inline void storeZolfWords(std::uint8_t* body, const ZolfWords& words)
{
    for (std::size_t i = 0; i < zolfWordCount; ++i)
        storeU32(body + 4 * i, words[i]);
}

// Base-rate samples per channel of one super-frame, F x N.
constexpr std::uint64_t baseSamplesPerSuperFrame(const ZolfWords& words)
{
    return std::uint64_t{words[framesPerSuperFrameWord]} * words[samplesPerFrameWord];
}

// Only whole super-frames decode; the data chunk's frames after the last
// one are left over.
constexpr std::uint64_t wholeSuperFrames(std::uint64_t dataFrames, const ZolfWords& words)
{
    const std::uint64_t perSuperFrame = baseSamplesPerSuperFrame(words);
    return perSuperFrame == 0 ? 0 : dataFrames / perSuperFrame;
}

} // namespace zolf
