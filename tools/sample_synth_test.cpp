/*
 * Checks the sample file at ZOLF_SAMPLE from two sides: its bytes must equal a fresh run of the
 * generator, and its decoded sound must stay near the melody the blocks were fitted to. A change
 * to the synthesis or the file builder that alters the bytes fails the first test until the file
 * is written again.
 */
#include "tools/sample_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "tests/support/random_stream.h"

namespace {

TEST(BundledSample, IsWhatTheGeneratorWrites)
{
    std::ifstream in(ZOLF_SAMPLE, std::ios::binary);
    ASSERT_TRUE(in) << ZOLF_SAMPLE << " is missing; build make_sample and run it";
    const zolftest::Bytes committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(committed == zolftest::buildZolfFile(zolfsample::sampleStream()))
        << ZOLF_SAMPLE << " differs from the generator's output; regenerate it with make_sample";
}

// The fitted blocks rebuild the melody at the base rate closely enough to
// hear it as the same tune.
TEST(BundledSample, RendersTheMelodyAtTheBaseRate)
{
    const zolfsample::SampleGeometry geometry;
    const std::vector<std::int32_t> melody = zolfsample::synthesizeMelody(geometry);
    const zolftest::Bytes pcm = zolftest::decodeAll(ZOLF_SAMPLE, 1, 16, 16);
    ASSERT_EQ(pcm.size(), melody.size() * 2);
    double signal = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < melody.size(); ++i) {
        // Joins two little-endian bytes, and the cast brings back the sign: 0xFF 0xFF gives 65535,
        // then -1.
        const auto decoded = static_cast<std::int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
        signal += static_cast<double>(melody[i]) * melody[i];
        noise += static_cast<double>(decoded - melody[i]) * (decoded - melody[i]);
    }
    // 20 dB asks for signal energy above 100 times the noise energy.
    EXPECT_GT(10.0 * std::log10(signal / noise), 20.0);
}

} // namespace
