#include "encoder/collage_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/support/plain_domain.h"

namespace {

using namespace ZOLFencoding;

// The pick of a plain scan over the window, one start at a time, keeping
// the first of equal gains: what the search's vectors must reproduce bit
// for bit, so that the output does not depend on how it is computed.
bool plainFit(const DomainTables& tables, const std::vector<double>& target, std::uint32_t samples,
              std::uint32_t window, std::uint32_t position, const double* residual, double targetEnergy,
              DomainCandidate& best)
{
    const std::uint32_t u = tables.getUpsampleFactor();
    const std::uint32_t lastStart =
        tables.startOf(static_cast<std::uint32_t>(tables.indexLimit(1, samples)));
    const std::vector<double> pairs = zolftest::pairAveragesOf(target);
    const std::int64_t centre = std::int64_t{position} * u - u / 2;
    const auto first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(centre - window / 2, 0, lastStart));
    const std::uint32_t count = std::min(window, lastStart + 1 - first);
    const double mean = zolftest::meanOf(residual, u);
    std::uint32_t pick = 0;
    double pickGain = 0.0;
    zolftest::PlainDomain picked;
    for (std::uint32_t j = 0; j < count; ++j) {
        const zolftest::PlainDomain t = zolftest::plainDomain(pairs.data() + first + j, residual, u, mean);
        const double inverse = t.energy > 0.0 ? tables.usableStarts()[first + j] / t.energy : 0.0;
        const double gain = zolftest::plainGain(t, zolftest::largerProduct(t) * inverse);
        if (j == 0 || gain > pickGain) {
            pick = j;
            pickGain = gain;
            picked = t;
        }
    }
    if (!(pickGain > 0.0))
        return false;
    return roundScale(picked.forward, picked.backward, picked.energy, targetEnergy, targetEnergy,
                      static_cast<std::uint32_t>(tables.indexAt(first + pick)), best);
}

// Every factor the render uses (2, 4, 8 by their own code, 16 by the
// general one), with indexes starting a domain at every sample (D = U),
// every U / 2 (D = 2, the default: only those are scored) and every U
// (D = 1); windows that leave one start over after the vectors or fit them
// exactly, and blocks at both ends of the frame, where the window is cut
// short. The target is noise, a few repeated values (equal gains, so the
// first must win) and silence (no domain helps).
TEST(CollageSearch, PicksWhatAPlainScanPicks)
{
    std::mt19937 random(20);
    std::normal_distribution<double> noise(0.0, 1000.0);
    constexpr std::uint32_t samples = 64;
    for (const std::uint32_t factor : {2u, 4u, 8u, 16u}) {
        for (const std::uint32_t divisor : {factor, 2u, 1u}) {
            const DomainTables tables(samples, factor, divisor);
            for (const std::uint32_t window : {1u, 3u, 8u, 37u, 128u}) {
                CollageSearch search(tables, samples, window);
                for (int kind = 0; kind < 3; ++kind) {
                    std::vector<double> target(std::size_t{samples} * factor);
                    for (std::size_t i = 0; i < target.size(); ++i)
                        target[i] = kind == 0 ? noise(random) : kind == 1 ? static_cast<double>((i / 3) % 2) : 0.0;
                    search.reset(target.data());
                    for (const std::uint32_t position : {0u, 1u, 9u, samples / 2, samples - 2, samples - 1}) {
                        std::vector<double> residual(target.begin() + position * factor,
                                                     target.begin() + (position + 1) * factor);
                        double energy = 0.0;
                        for (double& r : residual) {
                            r -= 3.0;
                            energy += r * r;
                        }
                        DomainCandidate got, expected;
                        const bool fitted = search.fit(position, residual.data(), energy, got);
                        ASSERT_EQ(fitted, plainFit(tables, target, samples, window, position, residual.data(), energy,
                                                   expected))
                            << "U " << factor << " D " << divisor << " window " << window << " kind " << kind
                            << " at " << position;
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
}

// Where noDomainSaves holds, no domain the collage offers, at its rounded
// scale, saves what is needed: skipping the search chooses as the search
// would. Blocks whose residual is a small wiggle on a large offset, and
// domains of a large level (their mean is removed by a difference of large
// products), with the need set just above, at and below the residual's
// energy about its mean, so that the bound is tried where it is tight; a
// ramp, whose domains (a ramp twice as steep) at half scale remove nearly
// all of that energy, puts the best error right at the bound.
TEST(CollageSearch, NoDomainSavesMoreThanTheBoundAllows)
{
    std::mt19937 random(21);
    constexpr std::uint32_t samples = 64;
    int skipped = 0;
    for (const std::uint32_t factor : {2u, 4u, 8u}) {
        const DomainTables tables(samples, factor, 2);
        CollageSearch search(tables, samples, 128);
        for (const double level : {0.0, 3e4, 8e6}) {
            for (const double spread : {0.0, 1.0, 300.0}) {
                std::normal_distribution<double> noise(0.0, spread > 0.0 ? spread : 1.0);
                std::vector<double> target(std::size_t{samples} * factor);
                double largest = 0.0;
                for (std::size_t i = 0; i < target.size(); ++i) {
                    target[i] = level + (spread > 0.0 ? noise(random) : 0.37 * static_cast<double>(i));
                    largest = std::max(largest, std::fabs(target[i]));
                }
                search.reset(target.data());
                for (std::uint32_t position = 0; position < samples; ++position) {
                    std::vector<double> residual(target.begin() + position * factor,
                                                 target.begin() + (position + 1) * factor);
                    const double offset = std::round(target[position * factor]);
                    double energy = 0.0, mean = 0.0;
                    for (double& r : residual) {
                        r -= offset;
                        energy += r * r;
                        mean += r / factor;
                    }
                    double about = 0.0;
                    for (const double r : residual)
                        about += (r - mean) * (r - mean);
                    DomainCandidate best;
                    const bool fitted = search.fit(position, residual.data(), energy, best);
                    for (const double need : {about * 0.5, about, about * (1.0 + 1e-7), about * 1.5}) {
                        if (!noDomainSaves(residual.data(), factor, energy, largest, need))
                            continue;
                        ++skipped;
                        if (fitted) {
                            EXPECT_GE(best.error + need, energy) << "U " << factor << " at " << position;
                        }
                    }
                }
            }
        }
    }
    // The bound does hold somewhere, or nothing was tried.
    EXPECT_GT(skipped, 0);
}

} // namespace
