/*
 * Checks the rate and size arithmetic with plain numbers, so no output module, decoder or thread
 * is needed. Most cases sit in tables whose rows hold the inputs followed by the expected results.
 * A lambda stands in for the output module: it records each rate offered and refuses the listed
 * ones, so the order of trials is checked as well as the result.
 */
#include "plugin/playback_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zolfplugin {
namespace {

TEST(RateNegotiation, KeepsTheLastAcceptedDoublingUpTo192kHz)
{
    struct Case {
        int sampleRate;
        std::vector<int> refused;
        std::vector<int> expectedTrials;
        int expectedRate;
    };
    const std::vector<int> none;
    // A refusal does not end the search: with 88200 refused, 176400 is still tried and wins.
    // 192001 exceeds the limit before its first trial.
    const std::vector<Case> cases = {
        {44100, none, {44100, 88200, 176400}, 176400},
        {48000, none, {48000, 96000, 192000}, 192000},
        {22050, none, {22050, 44100, 88200, 176400}, 176400},
        {8000, none, {8000, 16000, 32000, 64000, 128000}, 128000},
        {44100, {88200}, {44100, 88200, 176400}, 176400},
        {44100, {176400}, {44100, 88200, 176400}, 88200},
        {44100, {44100, 88200, 176400}, {44100, 88200, 176400}, 0},
        {192000, none, {192000}, 192000},
        {192001, none, {}, 0},
        {0, none, {}, 0},
        {-1, none, {}, 0},
        {INT32_MIN, none, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<int> trials;
        const int rate = negotiateOutputRate(c.sampleRate, [&](int candidate) {
            trials.push_back(candidate);
            return std::find(c.refused.begin(), c.refused.end(), candidate) == c.refused.end();
        });
        EXPECT_EQ(rate, c.expectedRate) << c.sampleRate;
        EXPECT_EQ(trials, c.expectedTrials) << c.sampleRate;
    }
}

TEST(PlaybackGeometry, SizesFollowFromTheOutputFormat)
{
    struct Case {
        int bits, channels;
        std::uint32_t frames, samples;
        int factor;
        int bytesPerFrame, chunkBytes, superFrameBytes, writePieceBytes;
    };
    // First row: 32 / 8 * 2 = 8 bytes per frame, 8 * 576 = 4608 per chunk, 8 * 1024 * 4 * 4 =
    // 131072 per super-frame.
    const Case cases[] = {
        {32, 2, 4, 1024, 4, 8, 4608, 131072, 8192},
        {8, 1, 1, 8, 16, 1, 576, 128, 8192},
        {32, 3, 2, 64, 1, 12, 6912, 1536, 8184}, // 682 whole frames
        {32, 4, 1, 64, 2, 16, 9216, 2048, 8192},
        {32, 3000, 1, 1, 1, 12000, 6912000, 12000, 8192}, // a frame wider than a Write
    };
    for (const Case& c : cases) {
        const auto geometry = playbackGeometry(c.bits, c.channels, c.frames, c.samples, c.factor);
        // Ends the test on an empty result, which must not be dereferenced below.
        ASSERT_TRUE(geometry.has_value()) << c.channels;
        EXPECT_EQ(geometry->bytesPerFrame, c.bytesPerFrame);
        EXPECT_EQ(geometry->chunkBytes, c.chunkBytes);
        EXPECT_EQ(geometry->superFrameBytes, c.superFrameBytes);
        EXPECT_EQ(geometry->writePieceBytes, c.writePieceBytes);
    }
}

TEST(PlaybackGeometry, RefusesSizesThatDoNotFitAnInt)
{
    // Zero channels, bits or frames make a size zero, which is refused too.
    EXPECT_FALSE(playbackGeometry(32, 0, 4, 1024, 4));
    EXPECT_FALSE(playbackGeometry(0, 2, 4, 1024, 4));
    EXPECT_FALSE(playbackGeometry(32, 2, 0, 1024, 4));
    EXPECT_FALSE(playbackGeometry(32, 2, 1u << 14, 1u << 14, 1)); // 2^31 bytes per super-frame
    EXPECT_TRUE(playbackGeometry(32, 1, 1u << 14, 1u << 14, 1));  // 2^30
    EXPECT_FALSE(playbackGeometry(32, INT32_MAX, 1, 1, 1));      // chunk beyond an int
}

TEST(PlaybackGeometry, AnnouncedBitRate)
{
    // The division truncates: 2 * 32 * 176400 / 1000 = 11289.6 gives 11289. The last case is
    // clamped.
    EXPECT_EQ(announcedKbps(2, 32, 176400), 11289);
    EXPECT_EQ(announcedKbps(1, 8, 44100), 352);
    EXPECT_EQ(announcedKbps(INT32_MAX, 32, 192000), INT32_MAX);
}

} // namespace
} // namespace zolfplugin
