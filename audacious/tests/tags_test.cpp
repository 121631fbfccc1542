// What Audacious reads of a file through the plugin (its read_tag, through
// libaudcore's probe): the decoder that claims it, the tags in the fields
// Audacious has for them, the length and the format as it plays. Files that
// are not complete ZOLF streams are left to Audacious's own plugins.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "audacious/tests/audacious_run.h"
#include "format/info_tags.h"
#include "tests/support/random_stream.h"

namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

fs::path taggedStream()
{
    const std::vector<zolf::Tag> tags = {
        {zolf::chunkId("INAM"), "Fractal Étude"}, {zolf::chunkId("IART"), "The ZOLF authors"},
        {zolf::chunkId("IPRD"), "Tests"},         {zolf::chunkId("ICRD"), "2026-05-01"},
        {zolf::chunkId("IGNR"), "Test"},          {zolf::chunkId("ITRK"), "3/12"},
        {zolf::chunkId("ICMT"), "a comment"},     {zolf::chunkId("ICOP"), "(c) nobody"},
        {zolf::chunkId("ISFT"), "zolf"},          {zolf::chunkId("IENG"), "someone"},
    };
    zolftest::RandomStreamOptions options;
    options.lastChunk = zolf::encodeInfoList(tags);
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), "tagged.wav");
}

// 700 of the 768 frames recorded, at 44100 Hz: 15.873 ms.
fs::path recordedLengthStream()
{
    zolftest::RandomStreamOptions options;
    options.channelCount = 1;
    options.recordedFrames = 700;
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), "recorded.wav");
}

// The sample cut short inside its 352 KB data chunk, before the ZOLF chunks
// that follow it: no ZOLF stream, and what it holds of the data chunk still
// plays.
fs::path cutSample()
{
    std::ifstream in(ZOLF_SAMPLE, std::ios::binary);
    zolftest::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(300000);
    return zolftest::writeTempFile(bytes, "cut.wav");
}

fs::path textFile()
{
    const std::string text = "not a sound file\n";
    return zolftest::writeTempFile(zolftest::Bytes(text.begin(), text.end()), "text.wav");
}

struct TagCase {
    const char* name;
    fs::path (*file)();
    Fields fields; // "" for a field that must be absent
};

const TagCase tagCases[] = {
    // Its data chunk alone is larger than what Audacious lets a probe read.
    {"TheSample", [] { return fs::path(ZOLF_SAMPLE); },
     {{"decoder", "zolf"},
      {"title", "Fractal Étude"},
      {"length", "3994"},
      {"codec", "ZOLF"},
      {"quality", "Mono, 176 kHz"},
      {"channels", "1"}}},
    {"EveryTagAudaciousHasAFieldFor", taggedStream,
     {{"decoder", "zolf"},
      {"title", "Fractal Étude"},
      {"artist", "The ZOLF authors"},
      {"album", "Tests"},
      {"date", "2026-05-01"},
      {"year", "2026"},
      {"genre", "Test"},
      {"track-number", "3"},
      {"comment", "a comment"},
      {"copyright", "(c) nobody"},
      {"quality", "Stereo, 176 kHz"},
      {"channels", "2"}}},
    {"TheRecordedLength", recordedLengthStream, {{"decoder", "zolf"}, {"length", "16"}, {"title", ""}}},
    {"ACutStreamIsLeftToSndfile", cutSample, {{"decoder", "sndfile"}, {"quality", "Mono, 44 kHz"}}},
    {"NotASoundFile", textFile, {{"decoder", "none"}}},
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class ReadsTags : public testing::TestWithParam<TagCase> {};

TEST_P(ReadsTags, AsAudaciousShowsThem)
{
    const TagCase& c = GetParam();
    const zolfaudtest::HostRun run = zolfaudtest::runHost({"tags", c.file().string()});
    ASSERT_EQ(run.status, 0) << run.log;
    for (const auto& [name, value] : c.fields)
        EXPECT_EQ(zolfaudtest::field(run.out, name), value) << name << " in\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Audacious, ReadsTags, testing::ValuesIn(tagCases),
                         [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

TEST(AudaciousTags, TheQualityNamesTheChosenRate)
{
    const zolfaudtest::HostRun run = zolfaudtest::runHost({"tags", ZOLF_SAMPLE}, {"zolf.factor=1"});
    EXPECT_EQ(zolfaudtest::field(run.out, "quality"), "Mono, 44 kHz") << run.out;
    EXPECT_EQ(zolfaudtest::field(run.out, "length"), "3994");
}

} // namespace
