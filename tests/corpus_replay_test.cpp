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
#include "decoding/parallel_decoder.h"
#include "format/output_defaults.h"
#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/stream_parser.h"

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

// What verify says of a file at one factor, through the same threaded
// decoder: why the decoder was refused, or the reason of every super-frame
// that fails, in order.
std::string verdictAt(const fs::path& file, std::uint32_t upsampleFactor)
{
    StreamHeader header;
    {
        platform::File opened(file);
        header = parseStreamHeader(opened);
    }
    if (header.valid != 1)
        return "not a ZOLF stream";
    try {
        zolf::ParallelDecoder decoder(file, header, upsampleFactor, zolf::defaultOutputBits(header.bitsPerSample), 2);
        const std::uint64_t total = decoder.geometry().superFrameCount();
        std::vector<ZOLFover::DecodeFault> faults(static_cast<std::size_t>(total));
        decoder.decodeRun(0, total, nullptr, faults.data());
        std::string verdict;
        for (std::uint64_t k = 0; k < total; ++k) {
            if (faults[k] != ZOLFover::DecodeFault::none)
                verdict += std::to_string(k) + ": " + std::string(ZOLFover::describeFault(faults[k])) + "; ";
        }
        return verdict + std::to_string(total) + " super-frames";
    } catch (const zolf::DecoderRefused& refused) {
        return "refused: " + std::string(zolf::describeOpenFault(refused.fault()));
    }
}

// Whether a super-frame decodes does not depend on the rate it is decoded
// at, with one exception in the format itself: a domain's start is rounded
// at the output rate, so a domain that ends at its frame's last sample at
// one factor can reach one sample past it at another.
TEST(CorpusReplay, EveryFileHasOneVerdictAtEveryFactor)
{
    const std::string factorDependent = "decode-domain-outside-frame-at-16x-only.wav";
    for (const fs::path& file : filesIn(corpusDirectory())) {
        SCOPED_TRACE(file.filename().string());
        const std::string atBaseRate = verdictAt(file, 1);
        for (std::uint32_t factor : {2u, 4u, 8u}) {
            SCOPED_TRACE(factor);
            if (file.filename() == factorDependent)
                EXPECT_NE(verdictAt(file, factor), atBaseRate);
            else
                EXPECT_EQ(verdictAt(file, factor), atBaseRate);
        }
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
