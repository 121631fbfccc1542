// How many decoders run side by side.
#include <gtest/gtest.h>

#include "decoding/thread_count.h"

namespace {

using zolf::chooseThreadCount;
using zolf::ThreadLimits;

// Rows list requested, cores, super-frames and bytes per decoder, in the field order of
// ThreadLimits; reordering those fields would silently change the cases.
TEST(ChooseThreadCount, TakesTheRequestOrTheCoresWithinTheLimits)
{
    // At 1 MiB each the budget holds 1024 decoders, above the cap of 256, so memory decides only
    // in the rows that derive their size from decoderMemoryBudget.
    constexpr std::uint64_t mib = 1 << 20;
    const struct {
        const char* name;
        ThreadLimits limits;
        unsigned expected;
    } cases[] = {
        {"one per core", {0, 8, 100, mib}, 8},
        {"the request", {3, 8, 100, mib}, 3},
        {"more than the cores when asked", {12, 8, 100, mib}, 12},
        {"cores unknown", {0, 0, 100, mib}, 1},
        {"no more than super-frames", {0, 8, 5, mib}, 5},
        {"an empty stream", {0, 8, 0, mib}, 1},
        {"the memory budget", {0, 8, 100, zolf::decoderMemoryBudget / 3}, 3},
        {"one decoder fills the budget", {4, 8, 100, zolf::decoderMemoryBudget}, 1},
        {"storage unknown", {0, 8, 100, 0}, 8},
        {"at most 256", {0, 1000, 5000, mib}, 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseThreadCount(c.limits), c.expected) << c.name;
}

} // namespace
