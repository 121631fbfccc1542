#include "tools/sample_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/random_stream.h"

namespace {

std::int16_t sampleAt(const zolftest::Bytes& pcm, std::size_t i)
{
    return static_cast<std::int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
}

// The fixture the bit-exact tests of the fitted stream read.
TEST(FittedEtude, IsWhatTheGeneratorWrites)
{
    std::ifstream in(ZOLF_FITTED_ETUDE, std::ios::binary);
    ASSERT_TRUE(in) << ZOLF_FITTED_ETUDE << " is missing; build make_sample and run make_sample fitted";
    const zolftest::Bytes committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(committed == zolftest::buildZolfFile(zolfsample::sampleStream()))
        << ZOLF_FITTED_ETUDE << " differs from the generator's output; regenerate it with make_sample fitted";
}

// The fitted blocks rebuild the melody at the base rate closely enough to
// hear it as the same tune.
TEST(FittedEtude, RendersTheMelodyAtTheBaseRate)
{
    const std::vector<std::int32_t> melody = zolfsample::synthesizeMelody({});
    const zolftest::Bytes pcm = zolftest::decodeAll(ZOLF_FITTED_ETUDE, 1, 16, 16);
    ASSERT_EQ(pcm.size(), melody.size() * 2);
    double signal = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < melody.size(); ++i) {
        const double error = sampleAt(pcm, i) - melody[i];
        signal += static_cast<double>(melody[i]) * melody[i];
        noise += error * error;
    }
    EXPECT_GT(10.0 * std::log10(signal / noise), 20.0);
}

// The bundled sample is the melody as zolf encode codes it by default: one
// LSB from it at the base rate (scripts/make-sample.sh remakes it).
TEST(BundledSample, IsTheMelodyWithinOneLsbAtTheBaseRate)
{
    const std::vector<std::int32_t> melody = zolfsample::synthesizeMelody({});
    const zolftest::Bytes pcm = zolftest::decodeAll(ZOLF_SAMPLE, 1, 16, 16);
    ASSERT_GE(pcm.size(), melody.size() * 2) << ZOLF_SAMPLE;
    int worst = 0;
    for (std::size_t i = 0; i < melody.size(); ++i)
        worst = std::max(worst, std::abs(sampleAt(pcm, i) - melody[i]));
    EXPECT_LE(worst, 1);
}

} // namespace
