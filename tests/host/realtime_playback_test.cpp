// Playback at real-time pace, where the output is full most of the time:
// the decode thread must wait for room rather than ask for it again and
// again, and still keep the output from running dry and serve a seek.
#include <gtest/gtest.h>

#include "tests/host/host_session.h"
#include "tests/host/log_queries.h"
#include "tests/host/stream_fixtures.h"

namespace zolfhosttest {
namespace {

// 22 super-frames, 2.04 s. A seek at 400 ms to 1000 ms, output sample
// 176 400, resumes from super-frame 10 (163 840 to 180 223).
TEST(RealTime, PlaysExactlyAndAsksTheOutputAFewHundredTimesASecond)
{
    const Fixture stream = writeStream(streamOf(2, 16, 0, 44100, 22, 1024), "realtime.wav");
    // A quarter of a second of device buffer: playback soon becomes refilling.
    const HostRun run = runHost({L"--buffer-ms", L"250", L"--play", stream.file.wstring(), L"--at", L"400",
                                 L"seek:1000"});
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    const Log play = run.play(1);
    ASSERT_EQ(linesOf(play, "msg", "EOF").size(), 1u) << run.logText;

    const Log flushes = linesOf(play, "out", "Flush");
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].arg(0), 1000);
    const auto flushedAt = static_cast<std::size_t>(flushes[0].intValue("captured"));
    const zolftest::Bytes& capture = run.captures.at(0);
    EXPECT_TRUE(slice(capture, 0, flushedAt) == slice(stream.expected, 0, flushedAt));
    EXPECT_TRUE(slice(capture, flushedAt) == slice(stream.expected, 10 * superFrameBytes));
    expectCleanEngineRun(play, 8, 0);

    const LogLine counts = linesOf(play, "note", "capture").at(0);
    EXPECT_EQ(counts.intValue("underruns"), 0);
    EXPECT_EQ(counts.intValue("overruns"), 0);
    // The thread ran flat out before it learned to wait: millions a second.
    const double playedSeconds = linesOf(play, "msg", "EOF").at(0).timeMs / 1000;
    ASSERT_GT(playedSeconds, 1.0);
    const int dspQueries = linesOf(play, "note", "dsp_isactive").at(0).intValue("calls");
    EXPECT_LE(counts.intValue("canWrites") / playedSeconds, 300) << counts.text;
    EXPECT_LE(dspQueries / playedSeconds, 300);
}

} // namespace
} // namespace zolfhosttest
