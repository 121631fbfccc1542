// A decode thread that never comes back from the output: Stop waits 10 s,
// says so, kills it and still closes the output and ends the visualisation.
// The thread dies holding the C runtime's heap lock, as one killed inside
// malloc or free does, so Stop must not free the decoder: that would hang
// the player for good.
#include <gtest/gtest.h>

#include "tests/host/host_session.h"
#include "tests/host/log_queries.h"
#include "tests/host/stream_fixtures.h"

namespace zolfhosttest {
namespace {

TEST(ForcedStop, KillsTheThreadClosesTheOutputAndFreesNothing)
{
    const Fixture stuck = writeStream(secondLongStream(), "stuck.wav");
    const Fixture next = writeStream(streamOf(2, 16, 0, 44100), "next.wav");
    const HostRun run = runHost({L"--speed", L"4", L"--buffer-ms", L"250", L"--play", stuck.file.wstring(), L"--at",
                                 L"100", L"hang", L"--at", L"200", L"stop", L"--play", next.file.wstring()});
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    const Log play = run.play(1);

    ASSERT_NE(linesOf(play, "out", "CanWrite").back().text.find("hangs"), std::string::npos)
        << "the output did not hang";
    const Log boxes = linesOf(play, "box", "MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].value("owner"), "main");
    EXPECT_EQ(boxes[0].value("type"), "0");
    EXPECT_EQ(boxes[0].value("caption"), "\"error killing decode thread\"");
    EXPECT_EQ(boxes[0].value("text"), "\"error asking thread to die!\\n\"");

    // Stop returns, after its wait, having closed what Play opened.
    const Log stops = linesOf(play, "zolf", "Stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_GE(stops[0].intValue("took"), 10000);
    const std::size_t boxAt = indexOf(play, "box", "MessageBoxW");
    const std::size_t closeAt = indexOf(play, "out", "Close", boxAt);
    const std::size_t deInitAt = indexOf(play, "host", "SAVSADeInit", boxAt);
    const std::size_t stopAt = indexOf(play, "zolf", "Stop");
    EXPECT_LT(closeAt, stopAt);
    EXPECT_LT(deInitAt, stopAt);
    EXPECT_EQ(linesOf(play, "zolf", "GetLength").back().resultValue(), 0);
    const zolftest::Bytes& capture = run.captures.at(0);
    EXPECT_TRUE(capture == slice(stuck.expected, 0, capture.size()));

    // The plugin plays on.
    const Log second = run.play(2);
    EXPECT_EQ(linesOf(second, "zolf", "Play").at(0).resultValue(), 0);
    EXPECT_TRUE(run.captures.at(1) == next.expected);
    expectCleanEngineRun(second, 8, 0);
}

} // namespace
} // namespace zolfhosttest
