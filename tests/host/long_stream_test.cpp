// A stream longer than 2^31 output samples through in_zolf.dll: its length,
// and a seek past 2^31 that plays on from the super-frame holding the time
// to the end of the stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/host/host_session.h"
#include "tests/host/log_queries.h"
#include "tests/support/long_stream.h"

namespace zolfhosttest {
namespace {

// 2056 super-frames of 8 base-rate samples at 1 Hz, played at 131 072 Hz
// (factor 2^17): super-frames of 2^20 frames, 8 s each, and 2^31 + 2^23
// frames in all, 16 448 s.
constexpr int outputRate = 1 << 17;
constexpr std::int64_t superFrameFrames = std::int64_t{1} << 20;
constexpr std::uint32_t superFrames = 2056;

// Output frames first ... count - 1 as the plugin writes them: two 32-bit
// channels, each the 16-bit sample of its block times 65536.
zolftest::Bytes expectedFrames(std::int64_t first, std::int64_t count)
{
    zolftest::Bytes bytes;
    for (std::int64_t p = first; p < first + count; ++p) {
        for (std::uint32_t c = 0; c < zolftest::longStreamChannels; ++c) {
            const std::int32_t sample = zolftest::longStreamSample(c, static_cast<std::uint64_t>(p / outputRate));
            zolftest::appendU32(bytes, static_cast<std::uint32_t>(sample * 65536));
        }
    }
    return bytes;
}

// 16 440 500 ms is output frame 2 154 889 216, in the last super-frame,
// which starts at 16 440 000 ms (frame 2055 x 2^20).
TEST(LongStream, SeeksPast2To31SamplesAndPlaysToTheEnd)
{
    zolftest::LongStreamOptions options;
    options.superFrames = superFrames;
    const auto file = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::longStream(options)), "long.wav");
    const HostRun run = runHost({L"--speed", L"16", L"--play", file.wstring(), L"--at", L"0", L"pause", L"--at",
                                 L"40", L"seek:16440500", L"--at", L"400", L"query", L"--at", L"410", L"unpause"});
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    const Log play = run.play(1);

    const Log opens = linesOf(play, "out", "Open");
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(opens.back().arg(0), outputRate);
    const Log times = linesOf(play, "zolf", "GetOutputTime");
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0].resultValue(), 16440500);
    const Log lengths = linesOf(play, "zolf", "GetLength");
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths[0].resultValue(), 16448000);

    const Log flushes = linesOf(play, "out", "Flush");
    ASSERT_EQ(flushes.size(), 1u) << run.logText;
    EXPECT_EQ(flushes[0].arg(0), 16440500);
    const auto flushedAt = static_cast<std::size_t>(flushes[0].intValue("captured"));
    const zolftest::Bytes& capture = run.captures.at(0);
    ASSERT_LE(flushedAt, capture.size());
    EXPECT_TRUE(zolftest::Bytes(capture.begin(), capture.begin() + static_cast<std::ptrdiff_t>(flushedAt)) ==
                expectedFrames(0, static_cast<std::int64_t>(flushedAt / 8)));
    const zolftest::Bytes resumed(capture.begin() + static_cast<std::ptrdiff_t>(flushedAt), capture.end());
    EXPECT_EQ(resumed.size(), static_cast<std::size_t>(superFrameFrames * 8));
    EXPECT_TRUE(resumed == expectedFrames((superFrames - 1) * superFrameFrames, superFrameFrames));
    expectCleanEngineRun(play, 8, 0);
}

} // namespace
} // namespace zolfhosttest
