/*
 * Checks the factor and sample width choices through tables of requests and expected results. In
 * the tables a 0 marks a request that must be refused, and each message carries the case so that a
 * failure can be traced to its row.
 */
#include "cli/rate_choice.h"

#include <gtest/gtest.h>

#include "cli/cli_error.h"

namespace {

using zolfcli::RateRequest;

TEST(FactorsUpToDefaultRate, StopAtTheHighestRateNotAbove192000)
{
    // 44100 x 4 = 176400 stays below 192000 while x 8 = 352800 passes it. A base above the limit,
    // or of 0, still yields factor 1.
    const struct {
        std::uint32_t base;
        std::vector<std::uint32_t> factors;
    } cases[] = {
        {44100, {1, 2, 4}},       {48000, {1, 2, 4}},   {96000, {1, 2}},
        {192000, {1}},            {8000, {1, 2, 4, 8, 16}}, {200000, {1}},
        {0, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zolfcli::factorsUpToDefaultRate(c.base), c.factors) << c.base;
}

struct FactorCase {
    const char* name;
    std::uint32_t base;
    RateRequest request;
    std::uint32_t factor; // 0: a usage error
};

TEST(ChooseFactor, TakesTheRequestOrTheDefault)
{
    // The limit of 192000 binds only the default, so an explicit factor 8 passes. 132300 is 3 x
    // 44100, a multiple but no power of two. 44100 << 16 is 2890137600, which still fits 32 bits
    // and is a power-of-two multiple, so that row tests the header limit alone.
    const FactorCase cases[] = {
        {"default 44.1k", 44100, {}, 4},
        {"default 96k", 96000, {}, 2},
        {"default above 192k", 384000, {}, 1},
        {"factor 1", 44100, {1, std::nullopt}, 1},
        {"factor 8 passes 192k", 44100, {8, std::nullopt}, 8},
        {"factor 3", 44100, {3, std::nullopt}, 0},
        {"factor 0", 44100, {0, std::nullopt}, 0},
        {"factor -2", 44100, {-2, std::nullopt}, 0},
        {"rate 88200", 44100, {std::nullopt, 88200}, 2},
        {"rate = base", 44100, {std::nullopt, 44100}, 1},
        {"rate 3x", 44100, {std::nullopt, 132300}, 0},
        {"rate not a multiple", 44100, {std::nullopt, 96000}, 0},
        {"rate below base", 44100, {std::nullopt, 22050}, 0},
        {"rate 0", 44100, {std::nullopt, 0}, 0},
        {"rate past a WAVE header", 44100, {std::nullopt, 44100ll << 16}, 0},
        {"factor past a WAVE header", 44100, {1ll << 40, std::nullopt}, 0},
    };
    for (const FactorCase& c : cases) {
        if (c.factor == 0) {
            try {
                zolfcli::chooseFactor(c.base, c.request);
                // Records the failure without leaving the test, so the remaining rows still run.
                ADD_FAILURE() << c.name << ": accepted";
            } catch (const zolfcli::CliError& error) {
                EXPECT_EQ(error.exitStatus(), zolfcli::exitBadUsage) << c.name;
            }
        } else {
            EXPECT_EQ(zolfcli::chooseFactor(c.base, c.request), c.factor) << c.name;
        }
    }
}

TEST(ChooseFactor, BaseRateZeroIsBadInput)
{
    // Caught by hand because the exit status matters: a base rate of 0 is blamed on the input, not
    // on the usage.
    try {
        zolfcli::chooseFactor(0, {});
        FAIL() << "accepted";
    } catch (const zolfcli::CliError& error) {
        EXPECT_EQ(error.exitStatus(), zolfcli::exitBadInput);
    }
}

TEST(ChooseOutputBits, OnlySixteenBitStreamsHaveAChoice)
{
    // Without a request a 16-bit stream gives 32 bits, while 8 and 32 keep their own width.
    const struct {
        int stream;
        std::optional<int> requested;
        int bits; // 0: a usage error
    } cases[] = {
        {16, std::nullopt, 32}, {16, 16, 16}, {16, 32, 32}, {16, 24, 0},
        {8, std::nullopt, 8},   {8, 16, 0},   {8, 32, 0},
        {32, std::nullopt, 32}, {32, 32, 32}, {32, 16, 0},
    };
    for (const auto& c : cases) {
        // In the label, -1 stands for no request.
        const std::string label = std::to_string(c.stream) + " <- " + std::to_string(c.requested.value_or(-1));
        // Only the error type is checked here, not its exit status.
        if (c.bits == 0)
            EXPECT_THROW(zolfcli::chooseOutputBits(c.stream, c.requested), zolfcli::CliError) << label;
        else
            EXPECT_EQ(zolfcli::chooseOutputBits(c.stream, c.requested), c.bits) << label;
    }
}

} // namespace
