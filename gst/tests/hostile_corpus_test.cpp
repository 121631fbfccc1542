// The hostile files of tests/corpus end every pipeline with an error
// message or a clean end of stream; a stream that breaks part way has
// pushed every good super-frame before the error names the broken one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "gst/tests/pipeline_run.h"
#include "gst/tests/stream_fixtures.h"

namespace {

namespace fs = std::filesystem;
using zolfgsttest::Pipeline;

std::vector<fs::path> corpusFiles()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(zolfgsttest::corpusDirectory())) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(HostileCorpus, EndsEachDecodeWithAnErrorOrTheEndAfterTheGoodSuperFrames)
{
    const auto files = corpusFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        for (int factor : {1, 4}) {
            Pipeline pipeline(zolfgsttest::decodePipeline(file, "factor=" + std::to_string(factor)));
            const auto result = pipeline.playToTheEnd();
            EXPECT_TRUE(result.ended());
            EXPECT_EQ(result.error.find("stalled"), std::string::npos);
            const zolfgsttest::ZolfFileKind kind = zolfgsttest::zolfFileKind(file);
            if (!kind.isZolf)
                continue;
            // What the core delivers before it stops is what was pushed.
            const int bits = kind.bitsPerSample == 16 ? 32 : kind.bitsPerSample;
            EXPECT_TRUE(result.data == zolfgsttest::coreBytes(file, factor, bits));
            if (!result.reachedEos && result.error.find("Super-frame") != std::string::npos) {
                EXPECT_NE(result.error.find("cannot be decoded: "), std::string::npos) << result.error;
            }
        }
    }
}

TEST(HostileCorpus, PlaybinEndsEachFileWithAnErrorOrTheEnd)
{
    for (const fs::path& file : corpusFiles()) {
        SCOPED_TRACE(file.filename().string());
        Pipeline pipeline("playbin uri=" + zolfgsttest::fileUri(file) +
                          " audio-sink=fakesink video-sink=fakesink");
        const auto result = pipeline.playToTheEnd();
        EXPECT_TRUE(result.ended());
        EXPECT_EQ(result.error.find("stalled"), std::string::npos);
    }
}

// The error names the super-frame and the core's reason, or why the stream
// was refused before any output.
TEST(HostileCorpus, TheErrorNamesTheSuperFrameAndTheReason)
{
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"decode-map-span-reversed.wav", "Super-frame 0 cannot be decoded: its MAP entry lies after the next one"},
        {"decode-domain-outside-frame.wav", "Super-frame 1 cannot be decoded: a domain reaches outside its frame"},
        {"open-zero-block-align.wav", "Cannot decode this ZOLF stream: the fmt chunk's block align is 0"},
        {"open-geometry-too-large.wav", "Cannot decode this ZOLF stream: its super-frames are too large to decode"},
        {"not-riff.wav", "Not a complete ZOLF stream"},
    };
    for (const Case& c : cases) {
        Pipeline pipeline(zolfgsttest::decodePipeline(zolfgsttest::corpusDirectory() / c.file));
        const auto result = pipeline.playToTheEnd();
        EXPECT_EQ(result.error.rfind(c.message, 0), 0u) << c.file << ": " << result.error;
    }
}

} // namespace
