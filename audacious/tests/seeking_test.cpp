// A seek in Audacious lands where zolf_decoder_seek lands for the
// millisecond asked, exact to the frame at the output rate: what is played
// from there is what libzolf delivers from that frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audacious/tests/audacious_run.h"
#include "tests/support/random_stream.h"

namespace {

using zolfaudtest::decodeOptions;
using zolfaudtest::Read;
namespace fs = std::filesystem;

fs::path stereoStream()
{
    zolftest::RandomStreamOptions options;
    options.superFrames = 6;
    options.recordedFrames = 1400;
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), "stereo.wav");
}

struct SeekCase {
    const char* name;
    bool sample; // else the generated stereo stream
    int ms;
    std::vector<std::string> settings;
    zolf_decode_options expected;
};

// The sample is 3994 ms long, 16 super-frames of 256 ms; the stereo stream
// 31 ms. A seek past the end is held to the length by Audacious and plays
// nothing.
const SeekCase seekCases[] = {
    {"ToTheStart", true, 0, {}, decodeOptions()},
    {"IntoTheFirstSuperFrame", true, 1, {}, decodeOptions()},
    {"InsideASuperFrame", true, 1234, {}, decodeOptions()},
    {"ToASuperFrameBoundary", true, 2048, {}, decodeOptions()},
    {"NearTheEnd", true, 3990, {}, decodeOptions()},
    {"PastTheEnd", true, 9000, {}, decodeOptions()},
    {"AtTheFilesOwnRate", true, 1234, {"zolf.factor=1"}, decodeOptions(1)},
    {"AtAChosenRate", true, 777, {"zolf.rate=88200"}, decodeOptions(0, 88200)},
    {"AStereoStream", false, 17, {}, decodeOptions()},
    {"AStereoStreamAtFactor2", false, 29, {"zolf.factor=2"}, decodeOptions(2)},
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class SeeksLikeLibzolf : public testing::TestWithParam<SeekCase> {};

TEST_P(SeeksLikeLibzolf, PlaysOnFromTheFrameOfTheMillisecond)
{
    const SeekCase& c = GetParam();
    const fs::path stream = c.sample ? fs::path(ZOLF_SAMPLE) : stereoStream();
    const zolf_stream_info info = zolfaudtest::libzolfInfo(stream, c.expected);
    ASSERT_GT(info.frames, 0);
    const int64_t frame = int64_t{c.ms} * info.output_rate / 1000;
    const zolftest::Bytes expected = zolfaudtest::libzolfOutput(stream, c.expected, Read::Float, frame);

    const zolfaudtest::HostRun run = zolfaudtest::runHost({"play", stream.string(), std::to_string(c.ms)}, c.settings);
    ASSERT_EQ(run.status, 0) << run.log;
    const fs::path played = zolfaudtest::playedFile(run);
    ASSERT_FALSE(played.empty()) << run.log;
    const zolfaudtest::Wave wave = zolfaudtest::readWave(played);
    EXPECT_EQ(wave.rate, info.output_rate);
    EXPECT_EQ(wave.data.size(), expected.size());
    EXPECT_TRUE(wave.data == expected) << "the samples after the seek differ from libzolf's";
}

INSTANTIATE_TEST_SUITE_P(Audacious, SeeksLikeLibzolf, testing::ValuesIn(seekCases),
                         [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

} // namespace
