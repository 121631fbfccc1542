/*
 * Searches a parsed call log and checks the order of calls in one play. The index functions return
 * log.size() when nothing matches, and the checks compare these positions directly, so a missing
 * line mostly shows up as a failed comparison. The checks expect the lines of a single play, as
 * HostRun::play gives them.
 */
#include "tests/host/log_queries.h"

#include <gtest/gtest.h>

namespace zolfhosttest {

std::size_t indexOf(const Log& log, const char* who, const char* call, std::size_t from)
{
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].is(who, call))
            return i;
    return log.size();
}

std::size_t lastIndexOf(const Log& log, const char* who, const char* call)
{
    // The decrement happens inside the test, so index 0 is still visited and the unsigned i never
    // wraps within the body.
    for (std::size_t i = log.size(); i-- > 0;)
        if (log[i].is(who, call))
            return i;
    return log.size();
}

// A repeated line stands for several writes and gives one entry for each. After CanWrite reports
// 10000, a Write of 4096 repeated twice gives 10000 and 5904. A Write before the first CanWrite
// gets -1.
std::vector<int> roomAtEachWrite(const Log& log)
{
    std::vector<int> rooms;
    int room = -1;
    for (const LogLine& line : log) {
        if (line.is("out", "CanWrite")) {
            room = line.resultValue();
        } else if (line.is("out", "Write")) {
            for (long n = 0; n < line.repeat; ++n) {
                rooms.push_back(room);
                room -= line.arg(0);
            }
        }
    }
    return rooms;
}

// The ASSERT checks leave only this function, so the calling test continues after them.
void expectCleanEngineRun(const Log& play, int bytesPerFrame, double durationMs)
{
    for (const LogLine& write : linesOf(play, "out", "Write")) {
        EXPECT_LE(write.arg(0), 8192) << write.text;
        EXPECT_EQ(write.arg(0) % bytesPerFrame, 0) << write.text;
    }
    const Log eof = linesOf(play, "msg", "EOF");
    ASSERT_EQ(eof.size(), 1u);
    EXPECT_EQ(eof[0].args[0], "0");
    EXPECT_EQ(eof[0].args[1], "0");
    EXPECT_EQ(eof[0].value("playing"), "0");
    EXPECT_GE(eof[0].timeMs, durationMs);
    const std::size_t eofAt = indexOf(play, "msg", "EOF");
    // Looks backwards from EOF for the last IsPlaying answer, which must be 0. If there is none,
    // play.size() fails the check below.
    const std::size_t lastPlaying = [&] {
        for (std::size_t i = eofAt; i-- > 0;)
            if (play[i].is("out", "IsPlaying"))
                return i;
        return play.size();
    }();
    ASSERT_LT(lastPlaying, eofAt);
    EXPECT_EQ(play[lastPlaying].result, "0");

    const Log stop = linesOf(play, "zolf", "Stop");
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_LT(stop[0].intValue("took"), 500);
    const std::size_t stopAt = indexOf(play, "zolf", "Stop");
    // A Close that never came has index play.size(), which is past stopAt and fails here as well.
    EXPECT_LT(lastIndexOf(play, "out", "Close"), stopAt);
    EXPECT_LT(lastIndexOf(play, "host", "SAVSADeInit"), stopAt);
    EXPECT_GT(lastIndexOf(play, "out", "Close"), lastIndexOf(play, "out", "Write"));
    EXPECT_TRUE(linesOf(play, "box", "MessageBoxW").empty());
    // DSP plugins and the visualisation get no samples.
    for (const char* call : {"dsp_dosamples", "SAAddPCMData", "VSAAddPCMData"})
        EXPECT_TRUE(linesOf(play, "host", call).empty()) << call;
}

} // namespace zolfhosttest
