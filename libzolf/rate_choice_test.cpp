// zolf_factor_for_rate: the one rule from an output rate to a factor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zolf/zolf.h"

namespace {

TEST(LibzolfFactorForRate, GivesTheFactorOrSaysWhyThereIsNone)
{
    struct Case {
        int baseRate;
        std::int64_t rate;
        int factor;           // 0: refused
        const char* inReason; // for a refusal
    };
    const Case cases[] = {
        // The default: the highest rate up to 192 kHz, the base rate above it.
        {44100, 0, 4, ""},
        {48000, 0, 4, ""},
        {8000, 0, 16, ""},
        {200000, 0, 1, ""},
        {1, 0, 131072, ""},
        // Exact power-of-two multiples, above the default's limit too.
        {44100, 44100, 1, ""},
        {44100, 88200, 2, ""},
        {44100, 705600, 16, ""},
        {44100, std::int64_t{44100} << 15, 32768, ""}, // 1 445 068 800 Hz
        {1, std::int64_t{1} << 30, 1 << 30, ""},
        {INT32_MAX, INT32_MAX, 1, ""},
        // Not a multiple, not a power-of-two multiple, not positive.
        {44100, 44000, 0,
         "rate 44000 Hz is not a power-of-two multiple of the stream's 44100 Hz; use 44100, 88200, 176400, ..."},
        {44100, 132300, 0, "rate 132300 Hz is not a power-of-two multiple"},
        {44100, 22050, 0, "rate 22050 Hz is not"},
        {44100, -88200, 0, "rate -88200 Hz is not"},
        // Past what a WAVE header holds.
        {44100, std::int64_t{44100} << 16, 0, "rate 2890137600 Hz, past 2147483647 Hz"},
        {1, std::int64_t{1} << 31, 0, "past 2147483647 Hz"},
        {44100, INT64_MAX, 0, "is not a power-of-two multiple"},
        // A base rate that is not positive.
        {0, 44100, 0, "a base rate of 0 Hz"},
        {0, 0, 0, "a base rate of 0 Hz"},
        {-44100, 88200, 0, "a base rate of -44100 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baseRate) + " Hz to " + std::to_string(c.rate) + " Hz");
        EXPECT_EQ(zolf_factor_for_rate(c.baseRate, c.rate), c.factor);
        if (c.factor == 0) {
            EXPECT_NE(std::string(zolf_last_error()).find(c.inReason), std::string::npos) << zolf_last_error();
        }
    }
}

// What follows the factor or rate named in the message is the complaint,
// for zolf_factor_for_rate and zolf_decoder_open alike; a refusal that
// names neither has none.
TEST(LibzolfFactorForRate, ARefusedFactorOrRateIsNamedThenComplainedOf)
{
    EXPECT_EQ(zolf_factor_for_rate(44100, 96000), 0);
    EXPECT_STREQ(zolf_last_error_complaint(),
                 " is not a power-of-two multiple of the stream's 44100 Hz; use 44100, 88200, 176400, ...");
    EXPECT_EQ(std::string("rate 96000 Hz") + zolf_last_error_complaint(), zolf_last_error());
    EXPECT_EQ(zolf_factor_for_rate(44100, std::int64_t{44100} << 16), 0);
    EXPECT_STREQ(zolf_last_error_complaint(), ", past 2147483647 Hz, the most a WAVE header holds");
    EXPECT_EQ(zolf_factor_for_rate(0, 44100), 0);
    EXPECT_STREQ(zolf_last_error_complaint(), "");

    const struct {
        int factor;
        int rate;
        const char* named;
        const char* complaint;
    } opens[] = {
        {3, 0, "factor 3", " is not a power of two; use 1, 2, 4, 8 ..."},
        {1 << 16, 0, "factor 65536", " gives 2890137600 Hz, past 2147483647 Hz, the most a WAVE header holds"},
        {0, 88201, "rate 88201 Hz", " is not a power-of-two multiple of the stream's 44100 Hz"},
    };
    for (const auto& c : opens) {
        SCOPED_TRACE(c.named);
        zolf_decode_options options;
        zolf_decode_options_init(&options);
        options.factor = c.factor;
        options.rate = c.rate;
        zolf_status status = ZOLF_OK;
        EXPECT_EQ(zolf_decoder_open(ZOLF_SAMPLE, &options, &status), nullptr);
        EXPECT_EQ(status, ZOLF_ERROR_FACTOR);
        const std::string complaint = zolf_last_error_complaint();
        EXPECT_EQ(complaint.rfind(c.complaint, 0), 0u) << complaint;
        EXPECT_EQ(std::string(ZOLF_SAMPLE) + ": " + c.named + complaint, zolf_last_error());
    }
    EXPECT_EQ(zolf_decoder_open("/no/such/file.wav", nullptr, nullptr), nullptr);
    EXPECT_STREQ(zolf_last_error_complaint(), "");
}

} // namespace
