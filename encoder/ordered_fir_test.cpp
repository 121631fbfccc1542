#include "encoder/ordered_fir.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using ZOLFencoding::orderedFir;

// Bit for bit the plain sum, one output at a time from tap 0 on, whatever
// the number of outputs (none, fewer than are summed together, a whole
// number of such groups, and some over) and taps, on values of many sizes
// where any other order of the additions would round differently.
TEST(OrderedFir, GivesThePlainSumBitForBit)
{
    std::mt19937 random(7);
    std::normal_distribution<double> value(0.0, 1.0);
    for (const std::size_t span : {1u, 3u, 64u, 127u}) {
        for (const std::size_t count : {0u, 1u, 15u, 16u, 17u, 50u}) {
            std::vector<double> taps(span), input(count + span - 1), output(count);
            for (double& t : taps)
                t = value(random);
            for (std::size_t i = 0; i < input.size(); ++i)
                input[i] = value(random) * (i % 3 == 0 ? 1e12 : 1.0);
            orderedFir(taps.data(), span, input.data(), count, output.data());
            for (std::size_t i = 0; i < count; ++i) {
                double sum = 0.0;
                for (std::size_t j = 0; j < span; ++j)
                    sum += taps[j] * input[i + j];
                EXPECT_EQ(output[i], sum) << "span " << span << " count " << count << " at " << i;
            }
        }
    }
}

} // namespace
