#include "encoder/domain_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "reconstruction/domain_position.h"

namespace {

using namespace ZOLFencoding;

// Every index the tables allow keeps the domain inside the decided part of
// the frame at every factor a player may use, and the limit is the largest
// index for which i / D + 2L <= decided holds exactly.
TEST(DomainTables, AllowedIndexesStayInsideTheDecidedSamplesAtEveryFactor)
{
    struct Geometry {
        std::uint32_t samples;
        std::uint32_t divisor;
    };
    for (const Geometry g : {Geometry{512, 1}, Geometry{512, 4}, Geometry{100, 3}, Geometry{64, 41},
                             Geometry{64, 49}, Geometry{2048, 1}, Geometry{40, 2047}, Geometry{300, 7}}) {
        const DomainTables tables(g.samples, 1, g.divisor);
        for (std::uint32_t length : {1u, 2u, 4u, 8u}) {
            for (std::uint32_t decided = 0; decided <= g.samples; ++decided) {
                const std::int32_t limit = tables.indexLimit(length, decided);
                if (limit < 0) {
                    ASSERT_LT(decided, 2 * length);
                    continue;
                }
                const auto top = static_cast<std::uint32_t>(limit);
                ASSERT_LE(std::uint64_t{top}, std::uint64_t{g.divisor} * (decided - 2 * length));
                if (top < 2047) {
                    ASSERT_GT(std::uint64_t{top} + 1, std::uint64_t{g.divisor} * (decided - 2 * length));
                }
                for (std::uint32_t factor = 1; factor <= 256; factor *= 2) {
                    // The decoder's start is monotonic in the index: the top one is the worst.
                    const double start = ZOLFdecoding::domainStart(top, factor, g.divisor);
                    ASSERT_LE(start + 2.0 * length * factor, static_cast<double>(decided) * factor)
                        << "N " << g.samples << " D " << g.divisor << " L " << length << " decided " << decided
                        << " U " << factor;
                    ASSERT_TRUE(ZOLFdecoding::domainFitsFrame(start, length * factor, g.samples * factor));
                }
            }
        }
    }
}

TEST(DomainTables, MapsStartsBackToTheirSmallestIndex)
{
    const DomainTables tables(64, 1, 49); // 49 / 49 comes out just below 1: index 49 starts at 0
    EXPECT_EQ(tables.startOf(49), 0u);
    EXPECT_EQ(tables.indexAt(0), 0);
    EXPECT_EQ(tables.indexAt(1), 50);
    const DomainTables master(64, 4, 4);
    for (std::uint32_t start = 0; start < 200; ++start)
        EXPECT_EQ(master.indexAt(start), static_cast<std::int32_t>(start));
}

// A block that is the decimated copy of an earlier stretch (negated and
// reversed here) is found with its exact scale and orientation.
TEST(DomainSearch, FindsAnExactScaledCopy)
{
    const std::uint32_t n = 128;
    const DomainTables tables(n, 1, 1);
    std::vector<double> frame(n);
    for (std::uint32_t i = 0; i < n; ++i)
        frame[i] = std::sin(0.37 * i) * 1000.0 + (i % 5) * 40.0;
    DomainSearch search(tables);
    search.reset(frame.data());
    search.decide(100);

    const std::uint32_t source = 61;
    const std::uint32_t length = 8;
    std::vector<double> target(length);
    double mean = 0.0;
    for (std::uint32_t m = 0; m < length; ++m) {
        const std::uint32_t k = length - 1 - m; // reversed
        target[m] = -(frame[source + 2 * k] + frame[source + 2 * k + 1]) * 0.5;
        mean += target[m];
    }
    mean /= length;
    double energy = 0.0;
    for (double& t : target) {
        t -= mean;
        energy += t * t;
    }
    DomainCandidate best[3];
    double lowest = 0.0;
    const int found = search.search(target.data(), energy, length, 100 - 2 * length, 128, 0.0, energy, best, 3, lowest);
    ASSERT_GT(found, 0);
    EXPECT_EQ(best[0].index, source);
    EXPECT_TRUE(best[0].reversed);
    EXPECT_TRUE(best[0].negative);
    EXPECT_EQ(best[0].scaleByte, 255);
    EXPECT_NEAR(best[0].error, 0.0, 1e-6 * energy);
    EXPECT_LE(lowest, best[0].error + 1e-6 * energy);
}

} // namespace
