#include "plugin/decode_position.h"

#include <gtest/gtest.h>

namespace zolfplugin {
namespace {

// Whole milliseconds per read would count 3 ms for each 3.27 ms chunk at
// 176.4 kHz; counting frames keeps the position on the audio.
TEST(DecodePosition, CountsFramesSinceTheLastSeek)
{
    struct Case {
        int rate, startMs, chunks, expectedMs;
    };
    const Case cases[] = {
        {176400, 0, 100, 326},      // 57 600 frames = 326.5 ms, not 300
        {44100, 0, 1000, 13061},    // not 13 000
        {192000, 0, 1000, 3000},
        {176400, 30000, 1, 30003},  // 3.27 ms after the seek
        {176400, 30000, 0, 30000},
        {8000, INT32_MAX - 10, 1000, INT32_MAX},
    };
    for (const Case& c : cases) {
        DecodePosition position;
        position.advance(12345); // forgotten by the seek
        position.restart(c.startMs);
        for (int i = 0; i < c.chunks; ++i)
            position.advance(576);
        EXPECT_EQ(position.milliseconds(c.rate), c.expectedMs) << c.rate << " " << c.chunks;
    }
}

TEST(DecodePosition, SeekTargetIsTheNearestOutputSample)
{
    EXPECT_EQ(seekSamplePosition(30000, 176400), 5292000);
    EXPECT_EQ(seekSamplePosition(1, 44100), 44);  // 44.1
    EXPECT_EQ(seekSamplePosition(5, 44100), 221); // 220.5 rounds up
    EXPECT_EQ(seekSamplePosition(0, 44100), 0);
    EXPECT_EQ(seekSamplePosition(-20, 44100), 0);
    // Past 2^31 samples: 16 400 500 ms at 131 072 Hz, and the farthest time.
    EXPECT_EQ(seekSamplePosition(16400500, 131072), 2149646336);
    EXPECT_EQ(seekSamplePosition(INT32_MAX, 192000), 412316860224);
}

} // namespace
} // namespace zolfplugin
