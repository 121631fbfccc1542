// What Audacious plays through the plugin is, byte for byte, what libzolf
// delivers: at the default rate and at a chosen one, in floating point and
// in the integer widths Audacious carries exactly, for the bundled sample,
// the fixture and generated streams of every width and channel count.
// Audacious hands every sample from the plugin to the output as a float:
// floats pass unchanged, and integers come back exactly when they fit the
// float's 24 bits (16-bit samples, 8-bit ones widened to 32 bits); the
// 32-bit samples a 16-bit stream renders at most rates do not.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audacious/tests/audacious_run.h"
#include "tests/support/random_stream.h"

namespace {

using zolfaudtest::decodeOptions;
using zolfaudtest::Read;
namespace fs = std::filesystem;

fs::path sample() { return ZOLF_SAMPLE; }
fs::path fixture() { return fs::path(ZOLF_FIXTURE_DIR) / "fitted-etude.wav"; }

fs::path randomStream(std::uint16_t bits, std::uint32_t channels, std::uint32_t mixing, std::uint64_t recorded = 0)
{
    zolftest::RandomStreamOptions options;
    options.bitsPerSample = bits;
    options.channelCount = channels;
    options.mixingMode = mixing;
    options.recordedFrames = recorded;
    options.seed = bits * 10 + channels;
    const std::string name = "random-" + std::to_string(bits) + "-" + std::to_string(channels) + ".wav";
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), name);
}

struct PlayCase {
    const char* name;
    std::function<fs::path()> stream;
    std::vector<std::string> settings;
    zolf_decode_options expected; // what libzolf is asked for the same output
    Read read;
    int formatTag; // of the WAVE file filewriter writes
    int bits;
};

const zolf_decode_options byDefault = decodeOptions();

const PlayCase playCases[] = {
    {"SampleAtTheDefaultRate", sample, {}, byDefault, Read::Float, 3, 32},
    {"SampleAtItsOwnRate", sample, {"zolf.factor=1"}, decodeOptions(1), Read::Float, 3, 32},
    {"SampleAtAChosenRate", sample, {"zolf.rate=88200"}, decodeOptions(0, 88200), Read::Float, 3, 32},
    {"SampleAtFactor8", sample, {"zolf.factor=8"}, decodeOptions(8), Read::Float, 3, 32},
    {"SampleAs16Bits", sample, {"zolf.format=16", "audacious.output_bit_depth=16"}, decodeOptions(0, 0, 16),
     Read::Pcm, 1, 16},
    {"Fixture", fixture, {}, byDefault, Read::Float, 3, 32},
    {"FixtureAtFactor2", fixture, {"zolf.factor=2"}, decodeOptions(2), Read::Float, 3, 32},
    {"Mono8", [] { return randomStream(8, 1, 0); }, {}, byDefault, Read::Float, 3, 32},
    {"Mono8As32Bits", [] { return randomStream(8, 1, 0); }, {"zolf.format=32", "audacious.output_bit_depth=32"},
     byDefault, Read::S32, 1, 32},
    {"Stereo8", [] { return randomStream(8, 2, 2); }, {"zolf.factor=2"}, decodeOptions(2), Read::Float, 3, 32},
    {"Mono16", [] { return randomStream(16, 1, 0); }, {}, byDefault, Read::Float, 3, 32},
    {"Stereo16MidSide", [] { return randomStream(16, 2, 2); }, {}, byDefault, Read::Float, 3, 32},
    {"Stereo16LPlusR", [] { return randomStream(16, 2, 1); }, {"zolf.factor=4"}, decodeOptions(4), Read::Float, 3,
     32},
    {"Stereo16As16Bits", [] { return randomStream(16, 2, 0); }, {"zolf.format=16", "audacious.output_bit_depth=16"},
     decodeOptions(0, 0, 16), Read::Pcm, 1, 16},
    {"Quad16", [] { return randomStream(16, 4, 0); }, {}, byDefault, Read::Float, 3, 32},
    {"Mono32", [] { return randomStream(32, 1, 0); }, {}, byDefault, Read::Float, 3, 32},
    {"Stereo32", [] { return randomStream(32, 2, 2); }, {"zolf.factor=1"}, decodeOptions(1), Read::Float, 3, 32},
    {"RecordedLength", [] { return randomStream(16, 2, 2, 700); }, {}, byDefault, Read::Float, 3, 32},
    // A setting made for other files gives way: a rate this stream has not
    // plays at the default rate, and a 32-bit stream asked for 16 bits keeps
    // its width (which Audacious, here set to floating point, turns into
    // the floats libzolf gives).
    {"ARateTheStreamHasNot", sample, {"zolf.rate=96000"}, byDefault, Read::Float, 3, 32},
    {"A16BitChoiceOnA32BitStream", [] { return randomStream(32, 1, 0); }, {"zolf.format=16"}, byDefault,
     Read::Float, 3, 32},
};

void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class PlaysAsLibzolfRenders : public testing::TestWithParam<PlayCase> {};

TEST_P(PlaysAsLibzolfRenders, ByteForByte)
{
    const PlayCase& c = GetParam();
    const fs::path stream = c.stream();
    const zolf_stream_info info = zolfaudtest::libzolfInfo(stream, c.expected);
    ASSERT_GT(info.frames, 0);
    const zolftest::Bytes expected = zolfaudtest::libzolfOutput(stream, c.expected, c.read);

    const zolfaudtest::HostRun run = zolfaudtest::runHost({"play", stream.string()}, c.settings);
    ASSERT_EQ(run.status, 0) << run.log;
    const fs::path played = zolfaudtest::playedFile(run);
    ASSERT_FALSE(played.empty()) << run.log;
    const zolfaudtest::Wave wave = zolfaudtest::readWave(played);
    EXPECT_EQ(wave.formatTag, c.formatTag);
    EXPECT_EQ(wave.bits, c.bits);
    EXPECT_EQ(wave.channels, info.channels);
    EXPECT_EQ(wave.rate, info.output_rate);
    EXPECT_EQ(wave.data.size(), expected.size());
    EXPECT_TRUE(wave.data == expected) << "the samples differ from libzolf's";
}

INSTANTIATE_TEST_SUITE_P(Audacious, PlaysAsLibzolfRenders, testing::ValuesIn(playCases),
                         [](const testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

TEST(AudaciousChosenRate, ARefusedRateIsNamedInTheLog)
{
    const zolfaudtest::HostRun run = zolfaudtest::runHost({"play", sample().string()}, {"zolf.rate=96000"});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("96000"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("playing at the highest rate up to 192000 Hz"), std::string::npos) << run.log;
}

// Plain WAVE files stay with Audacious's own plugin, which plays them as
// before: their samples at their rate.
TEST(AudaciousPlainWave, PlaysThroughSndfile)
{
    zolftest::Bytes samples;
    std::vector<float> expected;
    for (int i = 0; i < 2000; ++i) {
        const int16_t value = static_cast<int16_t>((i * 7919) % 65536 - 32768);
        zolftest::appendSample(samples, value, 16);
        expected.push_back(static_cast<float>(value) / 32768.0f);
    }
    const fs::path wave = zolftest::writeTempFile(zolftest::buildPlainWave(1, 22050, 16, samples), "plain.wav");

    const zolfaudtest::HostRun tags = zolfaudtest::runHost({"tags", wave.string()});
    EXPECT_EQ(zolfaudtest::field(tags.out, "decoder"), "sndfile");

    const zolfaudtest::HostRun run = zolfaudtest::runHost({"play", wave.string()});
    ASSERT_EQ(run.status, 0) << run.log;
    const zolfaudtest::Wave played = zolfaudtest::readWave(zolfaudtest::playedFile(run));
    EXPECT_EQ(played.rate, 22050);
    EXPECT_EQ(played.channels, 1);
    ASSERT_EQ(played.data.size(), expected.size() * sizeof(float));
    EXPECT_EQ(std::memcmp(played.data.data(), expected.data(), played.data.size()), 0);
}

} // namespace
