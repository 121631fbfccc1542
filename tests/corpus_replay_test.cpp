// Replays the hostile files kept in tests/corpus: inputs that once crashed,
// hung or misled the decoder, and inputs that reach its refusals. Whole files
// lie at the top and are played like a player plays them, at every factor
// (see fuzz/play_through.h); the inputs of the super-frame fuzz target lie in
// superframe/ and are decoded from memory (fuzz/superframe_exercise.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/play_through.h"
#include "fuzz/superframe_exercise.h"

namespace {

namespace fs = std::filesystem;

fs::path corpusDirectory()
{
    std::string directory = ZOLF_CORPUS_DIR;
#ifdef _WIN32
    // The path is the build machine's; under Wine its root is drive Z:.
    if (!directory.empty() && directory.front() == '/')
        directory = "Z:" + directory;
#endif
    return fs::path(directory);
}

// Sorted, so that a failure names the same file on every run.
std::vector<fs::path> filesIn(const fs::path& directory)
{
    std::vector<fs::path> files;
    if (!fs::is_directory(directory))
        return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CorpusReplay, EveryFilePlaysToACleanEndAtEveryFactor)
{
    const std::vector<fs::path> files = filesIn(corpusDirectory());
    ASSERT_FALSE(files.empty()) << "no files in " << corpusDirectory();
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(zolffuzz::playThrough(file), "");
    }
}

TEST(CorpusReplay, EverySuperFrameInputDecodesOrFailsCleanly)
{
    for (const fs::path& file : filesIn(corpusDirectory() / "superframe")) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(zolffuzz::exerciseSuperFrame(bytes.data(), bytes.size()), "");
    }
}

} // namespace
