#pragma once

#include <cstdint>

#include "tests/support/zolf_file_builder.h"

namespace zolftest {

// A stream of a few megabytes whose output at a high factor passes 2^31 and
// 2^32 frames: two 16-bit channels, unmixed, super-frames of two frames of
// four base-rate samples, every block flat and one base-rate sample long.
// So output frame p of channel c holds sample(c, p / U) exactly, and every
// super-frame, and every block in it, holds values of its own: a read that
// lands on the wrong super-frame, or the wrong frame inside one, shows.
struct LongStreamOptions {
    std::uint32_t sampleRate = 1;
    std::uint32_t superFrames = 0;
    // When not 0: the length chunk our encoder writes, this many base-rate
    // frames, which end inside the last super-frame.
    std::uint64_t recordedFrames = 0;
    // One unsigned 8-bit channel in place of two 16-bit ones: a byte per
    // output frame, for the tests that read a whole decode.
    bool mono8 = false;
};

constexpr std::uint32_t longStreamChannels = 2;
constexpr std::uint32_t longStreamBaseFramesPerSuperFrame = 8;

// The stored value of channel `channel` at base-rate frame `frame`: distinct
// from its neighbours', and from those of the other channel at the same frame.
std::int16_t longStreamSample(std::uint32_t channel, std::uint64_t frame);
// The same for the unsigned 8-bit stream: the low byte of channel 0's.
std::uint8_t longStreamSample8(std::uint64_t frame);

ZolfFileLayout longStream(const LongStreamOptions& options);

// The stream whose seeks past 2^31 and 2^32 output frames every front end
// is held to: 2^15 + 8 super-frames of eight base-rate frames at 1 Hz, its
// recorded length ending three base-rate frames before the last
// super-frame does. Read at past32BitsFactor (2^14 Hz), super-frames of 2^17
// output frames. Base-rate frames a multiple of 2^16 apart hold different
// samples, so a position cut to 32 bits, or off by 2^30 output frames,
// lands on other samples at that factor, as at the default one, 2^17
// (131072 Hz).
constexpr std::int64_t past32BitsFactor = 1 << 14;
constexpr LongStreamOptions past32BitsStream{
    1, (1u << 15) + 8, (std::uint64_t{1u << 15} + 8) * longStreamBaseFramesPerSuperFrame - 3};

} // namespace zolftest
