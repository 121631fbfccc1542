#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/zolf_file_builder.h"

namespace zolfsample {

// The bundled sample: a short mono melody at 44100 Hz, 16 bits, as a ZOLF
// stream whose blocks are fitted to the melody itself, so that renders at
// 2x and 4x the base rate fill in detail from the same frames.
struct SampleGeometry {
    std::uint32_t sampleRate = 44100;
    std::uint32_t framesPerSuperFrame = 8;
    std::uint32_t samplesPerFrame = 512;
    std::uint32_t superFrames = 43; // 43 x 4096 samples, just under 4 s
};

// The melody, one 16-bit value per base-rate sample.
std::vector<std::int32_t> synthesizeMelody(const SampleGeometry& geometry);

// The blocks of one frame fitted to `frame` (samplesPerFrame values).
std::vector<zolftest::BlockFields> fitFrame(const std::int32_t* frame, std::uint32_t samplesPerFrame);

// The whole stream. Every step uses only basic double operations, so the
// result is the same byte for byte on every IEEE machine.
zolftest::ZolfFileLayout sampleStream(const SampleGeometry& geometry = {});

} // namespace zolfsample
