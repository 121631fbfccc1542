// The resampler gives the same values whatever blocks its input comes in
// and its output is taken in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "encoder/resampler.h"

namespace {

using ZOLFencoding::Downsampler;
using ZOLFencoding::downsample;

// Resamples each input in one call as the reference, then streams it through a fresh Downsampler,
// pushing and pulling in turn, finishing and draining, and compares the two outputs.
TEST(Downsampler, GivesTheSameBitsForAnyBlocks)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> sample(-30000.0, 30000.0);
    for (std::uint32_t factor : {2u, 4u, 8u}) {
        const std::size_t outputLength = 9001;
        std::vector<double> input(outputLength * factor);
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = 8000.0 * std::sin(0.01 * static_cast<double>(i)) + sample(random);
        const std::vector<double> whole = downsample(input, factor);
        ASSERT_EQ(whole.size(), outputLength);

        // At factor 8 the input is 9001 * 8 = 72008 samples, so blocks of 40000 give pushes of
        // 40000 and 32008; at 2 and 4 one push takes it all.
        for (std::size_t block : {std::size_t{1}, std::size_t{257}, std::size_t{40000}}) {
            Downsampler downsampler(factor, outputLength);
            std::vector<double> output(outputLength);
            std::size_t pulled = 0;
            for (std::size_t at = 0; at < input.size(); at += block) {
                downsampler.push(input.data() + at, std::min(block, input.size() - at));
                // Taking at most 97 per push leaves output waiting when blocks are large, which
                // the loop after finish() then collects.
                pulled += downsampler.pull(output.data() + pulled, std::min<std::size_t>(97, outputLength - pulled));
            }
            downsampler.finish();
            while (pulled < outputLength) {
                const std::size_t got = downsampler.pull(output.data() + pulled, outputLength - pulled);
                // An empty pull would keep this loop running forever, so it ends the test.
                ASSERT_GT(got, 0u) << "factor " << factor << ", blocks of " << block;
                pulled += got;
            }
            // Compares bytes, so even 0.0 against -0.0 fails.
            EXPECT_EQ(std::memcmp(output.data(), whole.data(), outputLength * sizeof(double)), 0)
                << "factor " << factor << ", blocks of " << block;
        }
    }
}

} // namespace
