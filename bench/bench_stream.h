#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/zolf_file_builder.h"

namespace zolfbench {

// The geometry and item mix of the streams the benchmarks decode. Without
// an encoder the items do not follow the signal, but the cost of a decode
// depends on the items alone: their lengths, and which are flat.
struct BenchStreamOptions {
    std::uint32_t seed = 1;
    std::uint32_t sampleRate = 44100;
    std::uint32_t framesPerSuperFrame = 8;
    std::uint32_t samplesPerFrame = 512;
    std::uint32_t domainPositionDivisor = 4;
};

// A stereo 16-bit stream in L+R coding: channel 0's anchors are `mid`,
// channel 1 stores `side` at the start of each of its blocks. Blocks are
// mostly 2 to 8 base-rate samples long, some 1; about one in eight is flat.
// Only whole super-frames of the signal are kept.
zolftest::ZolfFileLayout stereoStream(const std::vector<std::int32_t>& mid, const std::vector<std::int32_t>& side,
                                    const BenchStreamOptions& options = {});

// A music-like stereo signal of `seconds`, as mid and side 16-bit values.
void synthesizeMidSide(double seconds, std::uint32_t sampleRate, std::vector<std::int32_t>& mid,
                       std::vector<std::int32_t>& side);

} // namespace zolfbench
