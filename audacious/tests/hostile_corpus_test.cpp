// Every file of the hostile corpus plays through Audacious to an end or an
// error: no crash, no hang (the player is killed after a minute). Where
// libzolf opens the stream, what plays is its output with silence for each
// super-frame that cannot be decoded, and the log names that super-frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "audacious/tests/audacious_run.h"

namespace {

namespace fs = std::filesystem;
using zolfaudtest::Read;

std::vector<fs::path> corpusFiles()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ZOLF_CORPUS_DIR))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string testName(const fs::path& file)
{
    std::string name = fs::relative(file, ZOLF_CORPUS_DIR).string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Whether libzolf stops at a super-frame it cannot decode.
bool hasABadSuperFrame(const fs::path& file)
{
    const zolf_decode_options options = zolfaudtest::decodeOptions();
    zolf_decoder* decoder = zolf_decoder_open(file.string().c_str(), &options, nullptr);
    if (decoder == nullptr)
        return false;
    std::vector<float> buffer(4096 * 16);
    zolf_stream_info info{};
    zolf_decoder_info(decoder, &info);
    const int64_t frames = static_cast<int64_t>(buffer.size()) / std::max(info.channels, 1);
    int64_t got = 0;
    while ((got = zolf_decoder_read_float(decoder, buffer.data(), frames)) > 0) {
    }
    zolf_decoder_close(decoder);
    return got < 0;
}

class HostileCorpus : public testing::TestWithParam<fs::path> {};

TEST_P(HostileCorpus, PlaysToAnEndOrAnError)
{
    const fs::path& file = GetParam();
    const zolfaudtest::HostRun run = zolfaudtest::runHost({"play", file.string()});
    ASSERT_EQ(run.status, 0) << "killed or crashed; log:\n" << run.log;

    const zolf_stream_info info = zolfaudtest::libzolfInfo(file, zolfaudtest::decodeOptions());
    if (info.frames == 0 || info.channels > 10)
        return; // no ZOLF stream Audacious can play: another plugin's, or none
    const fs::path played = zolfaudtest::playedFile(run);
    ASSERT_FALSE(played.empty()) << run.log;
    EXPECT_TRUE(zolfaudtest::readWave(played).data ==
                zolfaudtest::libzolfOutput(file, zolfaudtest::decodeOptions(), Read::Float))
        << "what played differs from libzolf's output with silence for what it cannot decode";
    if (hasABadSuperFrame(file)) {
        EXPECT_NE(run.log.find("super-frame"), std::string::npos) << run.log;
    }
}

INSTANTIATE_TEST_SUITE_P(Audacious, HostileCorpus, testing::ValuesIn(corpusFiles()),
                         [](const testing::TestParamInfo<fs::path>& info) { return testName(info.param); });

} // namespace
