#include "encoder/box_compensation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "encoder/resampler.h"

namespace {

using ZOLFencoding::BoxCompensation;
using ZOLFencoding::Upsampler;

std::vector<double> compensated(const std::vector<double>& input, std::uint32_t factor, std::size_t block)
{
    BoxCompensation filter(factor, 1.0);
    std::vector<double> output;
    for (std::size_t at = 0; at < input.size(); at += block)
        filter.push(input.data() + at, std::min(block, input.size() - at), output);
    filter.finish(output);
    return output;
}

// Largest difference, over the middle half, between each sample and the
// mean of the `factor` samples an upsampling of `input` puts around it,
// relative to the tone's amplitude.
double worstMeanMismatch(const std::vector<double>& input, const std::vector<double>& reference,
                         std::uint32_t factor)
{
    Upsampler upsampler(factor, input.size() * factor);
    upsampler.push(input.data(), input.size());
    upsampler.finish();
    std::vector<double> high(input.size() * factor);
    EXPECT_EQ(upsampler.pull(high.data(), high.size()), high.size());
    double worst = 0.0;
    for (std::size_t k = input.size() / 4; k < input.size() * 3 / 4; ++k) {
        double mean = 0.0;
        for (std::uint32_t j = 0; j < factor; ++j)
            mean += high[k * factor + j];
        worst = std::max(worst, std::fabs(mean / factor - reference[k]));
    }
    return worst / 10000.0;
}

// Through the compensation, the upsampled blocks' means are the input's
// samples again, up to near the Nyquist frequency; without it treble falls.
TEST(BoxCompensation, RestoresTheInputAsTheMeansOfItsUpsampledBlocks)
{
    for (std::uint32_t factor : {2u, 4u}) {
        for (double cycles : {0.02, 0.2, 0.43}) { // per sample: 0.43 is 19 kHz at 44.1 kHz
            std::vector<double> tone(8192);
            for (std::size_t k = 0; k < tone.size(); ++k)
                tone[k] = 10000.0 * std::sin(2.0 * M_PI * cycles * static_cast<double>(k) + 0.3);
            const double with = worstMeanMismatch(compensated(tone, factor, tone.size()), tone, factor);
            EXPECT_LT(with, 2e-3) << "factor " << factor << ", " << cycles << " cycles per sample";
            if (cycles > 0.4) {
                EXPECT_GT(worstMeanMismatch(tone, tone, factor), 0.2) << "factor " << factor;
            }
        }
    }
}

TEST(BoxCompensation, GivesTheSameOutputForAnyBlocksAndKeepsTheLength)
{
    std::vector<double> input(5000);
    for (std::size_t k = 0; k < input.size(); ++k)
        input[k] = std::sin(0.1 * static_cast<double>(k)) * 3000.0 + static_cast<double>(k % 7);
    const std::vector<double> whole = compensated(input, 4, input.size());
    ASSERT_EQ(whole.size(), input.size());
    for (std::size_t block : {std::size_t{1}, std::size_t{63}, std::size_t{1000}})
        EXPECT_EQ(compensated(input, 4, block), whole) << "blocks of " << block;
    EXPECT_EQ(compensated({}, 4, 1).size(), 0u);
}

} // namespace
