// Which module serves the host's calls: the built-in engine for a ZOLF
// stream, in_wave.dll for every other file.
#include <gtest/gtest.h>

#include "tests/host/host_session.h"
#include "tests/support/random_stream.h"

namespace zolfhosttest {
namespace {

using zolftest::Bytes;

std::filesystem::path writeZolf(const std::string& name)
{
    zolftest::RandomStreamOptions options;
    options.samplesPerFrame = 256;
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), name);
}

std::filesystem::path writePlainWave(const std::string& name)
{
    Bytes samples;
    // 8820 samples make 4410 stereo frames, which is 100 ms at 44100 Hz, so the actions at 10 ms
    // fall while the file plays. The values run from -10000 to 9999 and fit 16 bits.
    for (int i = 0; i < 8820; ++i)
        zolftest::appendSample(samples, (i * 37) % 20000 - 10000, 16);
    return zolftest::writeTempFile(zolftest::buildPlainWave(2, 44100, 16, samples), name);
}

// The members the host calls while a file plays, as the "members" action
// calls them.
const char* const routedMembers[] = {"Pause",         "UnPause", "IsPaused", "GetLength", "GetOutputTime",
                                     "SetOutputTime", "SetVolume", "SetPan", "EQSet"};

// Both files play in one host run, so the second play meets whatever state the first one left
// behind. The order of the two plays is therefore part of the test.
TEST(Routing, PlainWaveAfterZolfGoesToInWaveForEveryMember)
{
    const std::filesystem::path zolf = writeZolf("first.wav");
    const std::filesystem::path plain = writePlainWave("second.wav");
    const HostRun run = runHost({L"--speed", L"4", L"--play", zolf.wstring(), L"--at", L"10", L"members:0", L"--play",
                                 plain.wstring(), L"--at", L"10", L"members:0"});
    ASSERT_EQ(run.exitCode, 0) << run.logText;

    // The engine serves the ZOLF stream; only the equaliser goes on to
    // in_wave.dll.
    const Log first = run.play(1);
    // This loop would also pass if in_wave.dll had received nothing at all, so the size check
    // after it proves that the equaliser call arrived.
    for (const LogLine& line : first) {
        if (line.who == "wave") {
            EXPECT_EQ(line.call, "EQSet") << line.text;
        }
    }
    ASSERT_EQ(linesOf(first, "wave", "EQSet").size(), 1u);
    EXPECT_EQ(linesOf(first, "wave", "EQSet")[0].args, (std::vector<std::string>{"1", "9", "5"}));
    // The output has one Pause function for both directions, so Pause and UnPause together leave
    // two lines.
    EXPECT_EQ(linesOf(first, "out", "Pause").size(), 2u);
    EXPECT_EQ(linesOf(first, "out", "SetVolume").back().arg(0), 200);
    EXPECT_EQ(linesOf(first, "out", "SetPan").back().arg(0), -30);
    EXPECT_EQ(linesOf(first, "out", "Flush").at(0).arg(0), 0);
    EXPECT_EQ(linesOf(first, "msg", "EOF").size(), 1u);
    // Nothing of in_wave.dll's record was changed yet.
    EXPECT_EQ(linesOf(first, "note", "wave-record")[0].value("outMod"), "2");
    // These two values are the baseline for the second play, after which the same record must name
    // the other output and another SetInfo.
    EXPECT_EQ(linesOf(first, "note", "wave-record")[0].value("SetInfo"), "wave");

    const Log second = run.play(2);
    ASSERT_EQ(linesOf(second, "wave", "Play").size(), 1u);
    EXPECT_EQ(linesOf(second, "wave", "Play")[0].args, linesOf(second, "zolf", "Play")[0].args);
    EXPECT_EQ(linesOf(second, "zolf", "Play")[0].resultValue(), 0);
    // The sizes are compared with ASSERT because the loop below indexes both logs with one
    // counter. Each call made on in_zolf.dll must have one counterpart in in_wave.dll with the
    // same result.
    for (const char* member : routedMembers) {
        const Log received = linesOf(second, "wave", member);
        const Log called = linesOf(second, "zolf", member);
        ASSERT_EQ(received.size(), called.size()) << member;
        for (std::size_t i = 0; i < called.size(); ++i)
            EXPECT_EQ(received[i].result, called[i].result) << member;
    }
    EXPECT_EQ(linesOf(second, "wave", "SetOutputTime")[0].args, std::vector<std::string>{"0"});
    // in_wave.dll plays through the output the host gave in_zolf.dll.
    EXPECT_EQ(linesOf(second, "wave", "SetVolume")[0].value("outMod"), "1");
    EXPECT_EQ(linesOf(second, "wave", "SetPan")[0].value("outMod"), "1");
    EXPECT_EQ(linesOf(second, "wave", "Stop").size(), 1u);
    EXPECT_EQ(linesOf(second, "note", "wave-record")[0].value("SetInfo"), "zolf");
    for (const LogLine& line : second)
        EXPECT_FALSE(line.is("host", "SetInfo") || line.is("host", "SAVSAInit")) << line.text;
    EXPECT_EQ(linesOf(second, "msg", "EOF").size(), 1u);
}

TEST(Routing, WithoutInWaveForwardingMembersDoNothing)
{
    const std::filesystem::path plugins = testFile("plugins");
    std::filesystem::create_directories(plugins);
    // The folder gets in_zolf.dll but no in_wave.dll, which is what makes the note below report
    // loaded as 0. Overwriting lets the test run again over an existing folder.
    std::filesystem::copy_file(hostDirectory() / "in_zolf.dll", plugins / "in_zolf.dll",
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path plain = writePlainWave("plain.wav");
    const std::filesystem::path zolf = writeZolf("zolf.wav");
    // --speed applies to the whole run, so it also covers the first play although it stands last.
    const HostRun run = runHostWithPlugins(
        {L"--play", plain.wstring(), L"--at", L"0", L"members:250", L"--play", zolf.wstring(), L"--speed", L"4"},
        plugins);
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    EXPECT_EQ(linesOf(run.log, "note", "in_wave").at(0).value("loaded"), "0");

    const Log plainPlay = run.play(1);
    EXPECT_EQ(linesOf(plainPlay, "zolf", "Play").at(0).resultValue(), 1);
    for (const char* member : {"IsPaused", "GetLength", "GetOutputTime"})
        for (const LogLine& line : linesOf(plainPlay, "zolf", member))
            EXPECT_EQ(line.resultValue(), 0) << member;
    // A play that fails must not touch the output at all, not even to open or close it.
    for (const LogLine& line : plainPlay)
        EXPECT_NE(line.who, "out") << line.text;

    // A ZOLF stream still plays.
    const Log zolfPlay = run.play(2);
    EXPECT_EQ(linesOf(zolfPlay, "zolf", "Play").at(0).resultValue(), 0);
    EXPECT_EQ(linesOf(zolfPlay, "msg", "EOF").size(), 1u);
    // play() counts from 1 and captures from 0, so index 1 is the capture of play(2).
    EXPECT_TRUE(run.captures.at(1) == zolftest::decodeAll(zolf, 4, 16, 32));
}

} // namespace
} // namespace zolfhosttest
