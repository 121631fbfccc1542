#pragma once

#include <cstdint>
#include <filesystem>

#include "tests/support/zolf_file_builder.h"

namespace zolftest {

// A well-formed stream of random items: blocks of 1 to 8 base-rate samples
// (and a few flat ones), domains chosen so that index / D + 2L <= N holds
// exactly, which keeps them inside the frame at every factor.
struct RandomStreamOptions {
    std::uint32_t seed = 1;
    std::uint32_t superFrames = 3;
    std::uint32_t framesPerSuperFrame = 4;
    std::uint32_t samplesPerFrame = 64;
    std::uint32_t domainPositionDivisor = 7;
    std::uint32_t channelCount = 2;
    std::uint32_t mixingMode = 0;
    std::uint16_t bitsPerSample = 16;
    std::uint32_t sampleRate = 44100;
    // When not 0: the length chunk our encoder writes after FIND, this many
    // frames at sampleRate.
    std::uint64_t recordedFrames = 0;
    // When not empty: a chunk our encoder writes at the end of the file, after
    // the length chunk (the tags' LIST chunk, zolf::encodeInfoList).
    Bytes lastChunk;
};

ZolfFileLayout randomStream(const RandomStreamOptions& options);

// Everything readDecoder delivers for a file, read in pieces of `chunk`
// bytes until it returns -1.
Bytes decodeAll(const std::filesystem::path& file, int upsampleFactor, int bitsPerSample, int outputBits,
                int chunk = 4096);

// FNV-1a, for comparing long outputs against a recorded value.
std::uint64_t fingerprint(const Bytes& bytes);

} // namespace zolftest
