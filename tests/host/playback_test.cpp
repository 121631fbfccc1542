// Plays fixture streams through in_zolf.dll in the test host and compares
// what reached the output with what the decoder gives on its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "format/info_tags.h"
#include "stream/decoder_handle.h"
#include "tests/host/host_session.h"
#include "tests/host/log_queries.h"
#include "tests/host/stream_fixtures.h"

namespace zolfhosttest {
namespace {

using zolftest::Bytes;
using zolftest::RandomStreamOptions;

// Opens a second decoder on the same file, apart from the one the plugin used, and asks it for the
// length at `rate`. Factor and bit depth must be those of the play being checked, or the two
// lengths are not comparable.
int lengthMsOf(const std::filesystem::path& file, int factor, int bits, int rate)
{
    IReader* handle = nullptr;
    openDecoder(file, factor, bits, outputBitsOf(bits), &handle);
    const int length = getLengthMs(handle, rate);
    closeDecoder(handle);
    return length;
}

// One stream, the output it meets and the rates expected from the negotiation. The test derives
// the interpolation factor from outputRate divided by the stream's own rate, so outputRate must be
// a whole multiple of it or 0.
struct PlayCase {
    const char* name;
    RandomStreamOptions stream;
    std::vector<std::wstring> output; // options of the simulated output
    // In the order they are tried: the stream's rate doubled again and again while it stays within
    // 192000. It is empty when no rate qualifies, as for 200000 or 0.
    std::vector<int> trials;          // the rates Play tries
    int outputRate;                   // 0: handed to in_wave.dll
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlayCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const PlayCase& c, std::ostream* out) { *out << c.name; }

class PlayToTheEnd : public testing::TestWithParam<PlayCase> {};

// Plays one file to its end, then follows the log: first the trial opens, then either the
// hand-over to in_wave.dll or the engine's announcements, length and data. The captured bytes are
// compared with a decode made directly in this process, so the plugin may neither lose, add nor
// change a byte.
TEST_P(PlayToTheEnd, OutputGetsTheDecoderOutputAtTheNegotiatedRate)
{
    const PlayCase& c = GetParam();
    const std::filesystem::path file = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(c.stream)),
                                                               std::string(c.name) + ".wav");
    std::vector<std::wstring> arguments = {L"--speed", L"4", L"--play", file.wstring()};
    arguments.insert(arguments.end(), c.output.begin(), c.output.end());
    const HostRun run = runHost(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    const Log play = run.play(1);
    ASSERT_EQ(run.captures.size(), 1u);

    const int bits = c.stream.bitsPerSample;
    const int outBits = outputBitsOf(bits);
    const int channels = static_cast<int>(c.stream.channelCount);
    const Log opens = linesOf(play, "out", "Open");
    // Fatal, because the loop below indexes `opens` by trial. The count is only a lower bound
    // here: the open for the playback itself comes on top and is checked further down.
    ASSERT_GE(opens.size(), c.trials.size());
    for (std::size_t i = 0; i < c.trials.size(); ++i) {
        EXPECT_EQ(opens[i].args, (std::vector<std::string>{std::to_string(c.trials[i]), std::to_string(channels),
                                                           std::to_string(outBits), "-1", "-1"}));
    }
    // A lower bound as well, since the close that ends the playback can be in the log beside those
    // of the trials.
    EXPECT_GE(linesOf(play, "out", "Close").size(), c.trials.size());

    if (c.outputRate == 0) {
        // in_wave.dll plays the file as the WAVE file it also is.
        EXPECT_TRUE(linesOf(play, "host", "SetInfo").empty());
        // No SetInfo and no SAVSAInit from the host's side of in_zolf: a stream that is handed
        // over must not be announced by the engine too.
        EXPECT_TRUE(linesOf(play, "host", "SAVSAInit").empty());
        const Log wavePlay = linesOf(play, "wave", "Play");
        ASSERT_EQ(wavePlay.size(), 1u);
        // The result of in_wave's Play has to come back through in_zolf's Play unchanged, a
        // failure included.
        EXPECT_EQ(linesOf(play, "zolf", "Play")[0].result, wavePlay[0].result);
        // in_wave.dll may turn the file down, and then there is no data to compare.
        if (wavePlay[0].result == "0") {
            Bytes anchors;
            // Read as plain WAVE data the file yields its stored anchors at the stream's own bit
            // depth, not the interpolated samples, so the expected bytes are built from the
            // anchors alone.
            for (std::int32_t sample : zolftest::randomStream(c.stream).anchors)
                zolftest::appendSample(anchors, sample, c.stream.bitsPerSample);
            EXPECT_TRUE(run.captures[0] == anchors);
        }
        // The rest concerns the engine only. Leaving here also keeps the case with a sample rate
        // of 0 away from the division that follows.
        return;
    }

    // For example 176400 / 44100 = 4, 128000 / 8000 = 16, and 88200 / 44100 = 2 where the output
    // refuses the highest rate.
    const int factor = c.outputRate / static_cast<int>(c.stream.sampleRate);
    // One open for each trial and a last one for the playback, even when the last trial already
    // had the chosen rate.
    ASSERT_EQ(opens.size(), c.trials.size() + 1);
    const LogLine& finalOpen = opens.back();
    EXPECT_EQ(finalOpen.arg(0), c.outputRate);
    EXPECT_EQ(linesOf(play, "zolf", "Play")[0].result, "0");
    const Log setInfo = linesOf(play, "host", "SetInfo");
    ASSERT_EQ(setInfo.size(), 1u);
    // Integer division cuts off the fractions: two 32-bit channels at 176400 Hz give 11289600 /
    // 1000 = 11289 and a rate of 176.
    EXPECT_EQ(setInfo[0].args,
              (std::vector<std::string>{std::to_string(channels * outBits * c.outputRate / 1000),
                                        std::to_string(c.outputRate / 1000), std::to_string(channels), "1"}));
    const Log visualisation = linesOf(play, "host", "SAVSAInit");
    ASSERT_EQ(visualisation.size(), 1u);
    // The first argument is what the last Open returned, its latency, so the visualisation can
    // only be set up once the output is open.
    EXPECT_EQ(visualisation[0].args, (std::vector<std::string>{finalOpen.result, std::to_string(c.outputRate)}));
    const Log visualInfo = linesOf(play, "host", "VSASetInfo");
    ASSERT_EQ(visualInfo.size(), 1u);
    EXPECT_EQ(visualInfo[0].args, (std::vector<std::string>{std::to_string(c.outputRate), std::to_string(channels)}));
    const Log volume = linesOf(play, "out", "SetVolume");
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_EQ(volume[0].arg(0), -666);

    // Announced in this order, after the output was opened for playback.
    const std::size_t announced[] = {lastIndexOf(play, "out", "Open"), indexOf(play, "host", "SetInfo"),
                                     indexOf(play, "host", "SAVSAInit"), indexOf(play, "host", "VSASetInfo"),
                                     indexOf(play, "out", "SetVolume")};
    // The positions must ascend. The last Open is used because the trials come earlier, and the
    // size checks above make sure that the other four lines exist.
    EXPECT_TRUE(std::is_sorted(std::begin(announced), std::end(announced)));

    const Log lengths = linesOf(play, "zolf", "GetLength");
    ASSERT_EQ(lengths.size(), 2u);
    // The first GetLength was asked while the decoder was there, so it must agree with a decoder
    // opened separately.
    EXPECT_EQ(lengths[0].resultValue(), lengthMsOf(file, factor, bits, c.outputRate));
    EXPECT_EQ(lengths[1].resultValue(), 0); // no decoder after Stop

    // The reference decode uses the negotiated factor, so a play at the wrong rate also shows up
    // as different data.
    const Bytes expected = zolftest::decodeAll(file, factor, bits, outBits);
    ASSERT_FALSE(expected.empty());
    if (c.stream.recordedFrames != 0) {
        // Checks the reference itself: 2381 recorded frames times factor 4, two channels and 4
        // bytes make 76192 bytes, so the length chunk was obeyed and no padding is left.
        EXPECT_EQ(expected.size(), c.stream.recordedFrames * factor * channels * outBits / 8);
    }
    // Compared separately so that a failure prints both sizes; the comparison of the contents
    // reports no more than true or false.
    EXPECT_EQ(run.captures[0].size(), expected.size());
    EXPECT_TRUE(run.captures[0] == expected);
    const int bytesPerFrame = channels * outBits / 8;
    expectCleanEngineRun(play, bytesPerFrame,
                         1000.0 * static_cast<double>(expected.size() / bytesPerFrame) / c.outputRate);
}

// The next doubling, 352800, lies above 192000 and is not tried.
const std::vector<int> rates44k = {44100, 88200, 176400};

INSTANTIATE_TEST_SUITE_P(
    Streams, PlayToTheEnd,
    testing::Values(PlayCase{"mono8bit", streamOf(1, 8, 2, 44100), {}, rates44k, 176400},
                    PlayCase{"stereo16bitLplusR", streamOf(2, 16, 0, 44100), {}, rates44k, 176400},
                    PlayCase{"stereo16bitLminusR48k", streamOf(2, 16, 1, 48000), {}, {48000, 96000, 192000}, 192000},
                    PlayCase{"stereo32bitUnmixed22k", streamOf(2, 32, 2, 22050), {},
                             {22050, 44100, 88200, 176400}, 176400},
                    PlayCase{"threeChannels32bit8k", streamOf(3, 32, 3, 8000, 2, 128), {},
                             {8000, 16000, 32000, 64000, 128000}, 128000},
                    // 576 frames of four 32-bit channels are more than one Write may take.
                    PlayCase{"fourChannels16bit", streamOf(4, 16, 1, 44100), {}, rates44k, 176400},
                    // Our encoder's length ends the last super-frame early: the last write is shorter.
                    PlayCase{"recordedLength", [] {
                                 RandomStreamOptions o = streamOf(2, 16, 0, 44100);
                                 // 2381 frames, deliberately no round number, so that the end
                                 // falls inside a super-frame.
                                 o.recordedFrames = 2 * 1024 + 333;
                                 return o;
                             }(),
                             {}, rates44k, 176400},
                    // Tags at the end of the file, after the length chunk, as our encoder stores them.
                    PlayCase{"taggedWithLength", [] {
                                 RandomStreamOptions o = streamOf(2, 16, 0, 44100);
                                 o.recordedFrames = 2 * 1024 + 333;
                                 // The title holds a character outside ASCII. The data is still
                                 // compared with the plain decode, so a tag chunk that leaked into
                                 // the audio would show as extra or changed bytes.
                                 o.lastChunk = zolf::encodeInfoList({{*zolf::infoTagIdNamed("title"), "Fractal \u00c9tude"},
                                                                     {*zolf::infoTagIdNamed("artist"), "The ZOLF authors"}});
                                 return o;
                             }(),
                             {}, rates44k, 176400},
                    PlayCase{"outputRefuses88k", streamOf(2, 16, 0, 44100), {L"--refuse-rate", L"88200"}, rates44k,
                             176400},
                    PlayCase{"outputRefuses176k", streamOf(1, 8, 2, 44100), {L"--refuse-rate", L"176400"}, rates44k,
                             88200},
                    PlayCase{"outputRefuses32bit", streamOf(2, 16, 0, 44100), {L"--refuse-bits", L"32"}, rates44k, 0},
                    PlayCase{"rateAbove192k", streamOf(1, 16, 2, 200000), {}, {}, 0},
                    PlayCase{"rateZero", streamOf(1, 16, 2, 0), {}, {}, 0}),
    [](const testing::TestParamInfo<PlayCase>& info) { return info.param.name; });

// A seek to 500 ms made in one of two states of the decode thread: held by a pause, or done
// reading and waiting for the output to run dry.
struct SeekCase {
    const char* name;
    std::vector<std::wstring> arguments; // after --play FILE
    bool pausedAroundTheSeek;
};

void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.name; }

class Seek : public testing::TestWithParam<SeekCase> {};

// 500 ms at 176.4 kHz is output sample 88 200, inside super-frame 5
// (81 920 to 98 303): playback goes on from its start.
TEST_P(Seek, PlaysOnFromTheStartOfTheSuperFrameThatHoldsTheTime)
{
    const SeekCase& c = GetParam();
    const Fixture stream = writeStream(secondLongStream(), "seek.wav");
    std::vector<std::wstring> arguments = {L"--play", stream.file.wstring()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const HostRun run = runHost(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    const Log play = run.play(1);

    const Log flushes = linesOf(play, "out", "Flush");
    // Exactly one Flush: it splits the capture into the part before the seek and the part after
    // it.
    ASSERT_EQ(flushes.size(), 1u) << run.logText;
    // The output is told the time asked for, 500 ms, although the data resumes at the
    // super-frame's start, 81920 / 176.4 = about 464 ms.
    EXPECT_EQ(flushes[0].arg(0), 500);
    // The number of bytes captured when the Flush came, used as the offset of the split.
    const auto flushedAt = static_cast<std::size_t>(flushes[0].intValue("captured"));
    const Bytes& capture = run.captures.at(0);
    // What was written before the seek must be an unbroken beginning of the stream.
    EXPECT_TRUE(slice(capture, 0, flushedAt) == slice(stream.expected, 0, flushedAt));
    const Bytes resumed = slice(capture, flushedAt);
    // Super-frames 0 to 4 are missing from the resumed part: 5 times 16384 frames of 8 bytes,
    // 655360 bytes in all. Everything from there to the end must follow.
    EXPECT_EQ(resumed.size(), stream.expected.size() - 5 * superFrameBytes);
    EXPECT_TRUE(resumed == slice(stream.expected, 5 * superFrameBytes));
    expectCleanEngineRun(play, 8, 0);

    if (c.pausedAroundTheSeek) {
        // Flushed at the new time and not playing: the output time is exact.
        const Log times = linesOf(play, "zolf", "GetOutputTime");
        ASSERT_EQ(times.size(), 1u);
        EXPECT_EQ(times[0].resultValue(), 500);
        EXPECT_EQ(linesOf(play, "zolf", "IsPaused")[0].resultValue(), 1);
    } else {
        // The stream had been read to its end and was still playing.
        EXPECT_EQ(flushedAt, stream.expected.size());
        const std::size_t flushAt = indexOf(play, "out", "Flush");
        bool waited = false;
        // The log is cut at the Flush so that this finds the last Write before the seek and not
        // one of the resumed playback. An IsPlaying answered with 1 between the two shows that the
        // thread was waiting for the end when the seek reached it.
        for (std::size_t i = lastIndexOf(Log(play.begin(), play.begin() + static_cast<std::ptrdiff_t>(flushAt)),
                                         "out", "Write");
             i < flushAt; ++i)
            waited = waited || (play[i].is("out", "IsPlaying") && play[i].result == "1");
        EXPECT_TRUE(waited);
    }
}

// In the first case the query at 400 comes after the seek at 40 and before the unpause at 410, so
// the time it reads cannot have moved on.
INSTANTIATE_TEST_SUITE_P(
    Streams, Seek,
    testing::Values(SeekCase{"whilePaused",
                             {L"--speed", L"2", L"--at", L"0", L"pause", L"--at", L"40", L"seek:500", L"--at", L"400",
                              L"query", L"--at", L"410", L"unpause"},
                             true},
                    SeekCase{"afterTheStreamWasRead",
                             {L"--speed", L"4", L"--buffer-ms", L"5000", L"--at", L"300", L"seek:500"},
                             false}),
    [](const testing::TestParamInfo<SeekCase>& info) { return info.param.name; });

// Two queries during the pause must give the same time and one after it must not go back. The
// complete capture then shows that the pause dropped and repeated nothing.
TEST(Pause, HoldsTheOutputTimeAndLosesNothing)
{
    const Fixture stream = writeStream(secondLongStream(), "pause.wav");
    // The device buffer is full long before the first query.
    const HostRun run = runHost({L"--speed", L"4", L"--buffer-ms", L"400", L"--play", stream.file.wstring(), L"--at",
                                 L"100", L"pause", L"--at", L"300", L"query", L"--at", L"600", L"query", L"--at", L"650",
                                 L"unpause", L"--at", L"670", L"query"});
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    const Log play = run.play(1);

    const Log pauses = linesOf(play, "out", "Pause");
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].args, std::vector<std::string>{"1"});
    EXPECT_EQ(pauses[1].args, std::vector<std::string>{"0"});
    const Log paused = linesOf(play, "zolf", "IsPaused");
    ASSERT_EQ(paused.size(), 3u);
    EXPECT_EQ(paused[0].resultValue(), 1);
    EXPECT_EQ(paused[1].resultValue(), 1);
    EXPECT_EQ(paused[2].resultValue(), 0);
    const Log times = linesOf(play, "zolf", "GetOutputTime");
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0].resultValue(), times[1].resultValue());
    EXPECT_GE(times[2].resultValue(), times[1].resultValue());
    // The output's written time is read before its output time.
    const std::size_t query = indexOf(play, "zolf", "GetOutputTime");
    // Calls made inside GetOutputTime are logged ahead of its own line, which carries the result,
    // so the calls to look at are those before the query.
    const Log before(play.begin(), play.begin() + static_cast<std::ptrdiff_t>(query));
    EXPECT_LT(lastIndexOf(before, "out", "GetWrittenTime"), lastIndexOf(before, "out", "GetOutputTime"));

    EXPECT_TRUE(run.captures.at(0) == stream.expected);
    // The pause spans 550 ms, from 100 to 650; adding 500 to the stream's length leaves 50 ms of
    // slack.
    expectCleanEngineRun(play, 8, secondLongStreamMs + 500);
}

// Stops at 100 ms with data still to come. The checks are spelled out here because
// expectCleanEngineRun expects a complete play with its EOF, and a stopped one must not post any.
TEST(Stop, DuringPlaybackReturnsPromptlyAndClosesEverything)
{
    const Fixture stream = writeStream(secondLongStream(), "stop.wav");
    const HostRun run = runHost({L"--buffer-ms", L"200", L"--play", stream.file.wstring(), L"--at", L"100", L"stop"});
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    const Log play = run.play(1);

    const Log stops = linesOf(play, "zolf", "Stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_LT(stops[0].intValue("took"), 500);
    const std::size_t stopAt = indexOf(play, "zolf", "Stop");
    const std::size_t closeAt = lastIndexOf(play, "out", "Close");
    // No Write may follow the last Close, and the Close must lie before the line of Stop: when
    // Stop returns, the thread is done with the output.
    EXPECT_LT(lastIndexOf(play, "out", "Write"), closeAt);
    EXPECT_LT(closeAt, stopAt);
    EXPECT_LT(lastIndexOf(play, "host", "SAVSADeInit"), stopAt);
    // EOF tells the player that the file has ended by itself, which would be wrong after a Stop.
    EXPECT_TRUE(linesOf(play, "msg", "EOF").empty());
    EXPECT_EQ(linesOf(play, "zolf", "GetLength").back().resultValue(), 0);

    const Bytes& capture = run.captures.at(0);
    EXPECT_GT(capture.size(), 0u);
    EXPECT_LT(capture.size(), stream.expected.size());
    // Together with the two size checks: a real beginning of the stream, neither empty nor
    // complete.
    EXPECT_TRUE(capture == slice(stream.expected, 0, capture.size()));
}

// With a DSP plugin active the thread waits for room for two chunks but
// still reads and writes one. The device buffer holds 2.5 chunks and frees
// half a chunk at a time, so the two waits differ.
TEST(DspActive, WaitsForTwoChunksOfRoom)
{
    const Fixture stream = writeStream(streamOf(2, 16, 0, 44100), "dsp.wav");
    // 4608 bytes: 576 frames of two 32-bit channels. The buffer of 11520 bytes is 2.5 chunks and a
    // period of 288 frames frees 2304 bytes, so the room moves in half chunks.
    constexpr int chunkBytes = 576 * 8;
    for (const bool dsp : {true, false}) {
        std::vector<std::wstring> arguments = {L"--buffer-bytes", L"11520", L"--period-frames", L"288", L"--play",
                                               stream.file.wstring()};
        if (dsp)
            arguments.push_back(L"--dsp");
        const HostRun run = runHost(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.logText;
        const Log play = run.play(1);
        // The wait changes with the DSP flag, the data does not.
        EXPECT_TRUE(run.captures.at(0) == stream.expected) << dsp;
        EXPECT_GT(linesOf(play, "note", "dsp_isactive")[0].intValue("calls"), 0);

        for (const LogLine& write : linesOf(play, "out", "Write"))
            EXPECT_LE(write.arg(0), chunkBytes);
        const std::vector<int> rooms = roomAtEachWrite(play);
        ASSERT_FALSE(rooms.empty());
        // The smallest room seen before any Write reveals the threshold: at least 9216 bytes with
        // a DSP. Without one, writes already happen below that, for instance at 4608 or 6912.
        const int smallestRoom = *std::min_element(rooms.begin(), rooms.end());
        if (dsp)
            EXPECT_GE(smallestRoom, 2 * chunkBytes);
        else
            EXPECT_LT(smallestRoom, 2 * chunkBytes);
        // Holds in both runs: a Write never starts with less than one chunk of room.
        EXPECT_GE(smallestRoom, chunkBytes) << dsp;
        expectCleanEngineRun(play, 8, 0);
    }
}

} // namespace
} // namespace zolfhosttest
