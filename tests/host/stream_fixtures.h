#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/random_stream.h"

// Streams for the host tests, and what the decoder makes of them.
namespace zolfhosttest {

zolftest::RandomStreamOptions streamOf(std::uint32_t channels, std::uint16_t bits, std::uint32_t mixingMode,
                                       std::uint32_t sampleRate, std::uint32_t superFrames = 3,
                                       std::uint32_t samplesPerFrame = 256);

// The width the plugin asks the output for: 16-bit streams play as 32-bit.
inline int outputBitsOf(int bits) { return bits == 16 ? 32 : bits; }

// Eleven super-frames of 4096 base-rate samples: 1.02 s at 44.1 kHz, played
// at 176.4 kHz, where a super-frame is 16384 frames of 8 bytes.
inline zolftest::RandomStreamOptions secondLongStream() { return streamOf(2, 16, 0, 44100, 11, 1024); }
constexpr std::size_t superFrameBytes = 16384 * 8;
constexpr double secondLongStreamMs = 11 * 4096 * 1000.0 / 44100;

struct Fixture {
    std::filesystem::path file;
    zolftest::Bytes expected; // the decoder's output at factor 4
};

Fixture writeStream(const zolftest::RandomStreamOptions& options, const std::string& name);

zolftest::Bytes slice(const zolftest::Bytes& bytes, std::size_t from, std::size_t to = SIZE_MAX);

} // namespace zolfhosttest
