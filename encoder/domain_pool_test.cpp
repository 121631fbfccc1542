#include "encoder/domain_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/support/plain_domain.h"

namespace {

using namespace ZOLFencoding;

// The pick of a plain scan over every entry, one at a time, keeping the
// first of equal gains, then its scale rounded as the pool rounds it: the
// pick is what the pool's vectors, and its stop once no later entry can
// gain more than the best so far, must reproduce bit for bit.
bool plainFit(const DomainTables& tables, const DomainPool& pool, const std::vector<double>& target,
              const double* residual, double targetEnergy, DomainCandidate& best)
{
    const std::uint32_t u = tables.getUpsampleFactor();
    const std::vector<double> pairs = zolftest::pairAveragesOf(target);
    const double mean = zolftest::meanOf(residual, u);
    std::size_t pick = 0;
    double pickGain = 0.0;
    zolftest::PlainDomain picked;
    for (std::size_t j = 0; j < pool.size(); ++j) {
        const zolftest::PlainDomain t = zolftest::plainDomain(pairs.data() + pool.startOf(j), residual, u, mean);
        const double gain = zolftest::plainGain(t, zolftest::largerProduct(t) / t.energy);
        if (gain > pickGain) {
            pick = j;
            pickGain = gain;
            picked = t;
        }
    }
    if (!(pickGain > 0.0))
        return false;
    return roundScale(picked.forward, picked.backward, picked.energy, targetEnergy, targetEnergy,
                      static_cast<std::uint32_t>(tables.indexAt(pool.startOf(pick))), best);
}

// Every factor the pool serves (4 by its own code, 8, 16, and 32 by the
// general one); targets whose domains are smooth at many sizes (a chord
// of partials falling in level, so that the pool fills and the stop after
// the largest entries is reached), a ramp (a domain at half scale removes
// nearly all of a block's energy: the stop's bound is tight), noise, and
// each of these on a large level, where the products' mean removal is a
// difference of large numbers; residuals from offsets near and far.
TEST(DomainPool, PicksWhatAPlainScanPicks)
{
    std::mt19937 random(22);
    std::normal_distribution<double> noise(0.0, 1.0);
    constexpr std::uint32_t samples = 64;
    int filled = 0;
    for (const std::uint32_t factor : {4u, 8u, 16u, 32u}) {
        const DomainTables tables(samples, factor, 2);
        DomainPool pool(tables, samples);
        for (int kind = 0; kind < 3; ++kind) {
            for (const double level : {0.0, 8e6}) {
                std::vector<double> target(std::size_t{samples} * factor);
                for (std::size_t i = 0; i < target.size(); ++i) {
                    const double x = static_cast<double>(i) / factor;
                    double v = 0.0;
                    if (kind == 0)
                        for (int partial = 1; partial <= 6; ++partial)
                            v += 3000.0 / (partial * partial) * std::sin(0.11 * partial * x + partial);
                    else if (kind == 1)
                        v = 0.37 * static_cast<double>(i);
                    else
                        v = 1000.0 * noise(random);
                    target[i] = level + v;
                }
                pool.reset(target.data());
                filled += pool.size() > 16 ? 1 : 0;
                for (std::uint32_t position = 0; position < samples; ++position) {
                    for (const double away : {0.0, 50.0}) {
                        std::vector<double> residual(target.begin() + position * factor,
                                                     target.begin() + (position + 1) * factor);
                        const double offset = std::round(residual[0]) + away;
                        double energy = 0.0;
                        for (double& r : residual) {
                            r -= offset;
                            energy += r * r;
                        }
                        DomainCandidate got, expected;
                        const bool fitted = pool.fit(residual.data(), energy, energy, got);
                        ASSERT_EQ(fitted, plainFit(tables, pool, target, residual.data(), energy, expected))
                            << "U " << factor << " kind " << kind << " level " << level << " at " << position;
                        if (!fitted)
                            continue;
                        EXPECT_EQ(got.error, expected.error);
                        EXPECT_EQ(got.index, expected.index);
                        EXPECT_EQ(got.reversed, expected.reversed);
                        EXPECT_EQ(got.negative, expected.negative);
                        EXPECT_EQ(got.scaleByte, expected.scaleByte);
                    }
                }
            }
        }
    }
    // The pool did fill somewhere, or its stop was never reached.
    EXPECT_GT(filled, 0);
}

} // namespace
