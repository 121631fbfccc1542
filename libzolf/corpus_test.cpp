// Every hostile file of the corpus through the C API, opened by name and
// through callbacks: refused at open or stopped at a bad super-frame, with
// the status naming the reason the file was made to show, and never a
// crash (the sanitizer builds run this too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "zolf/zolf.h"

namespace {

namespace fs = std::filesystem;

struct Memory {
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
};

std::int64_t memoryRead(void* user, void* buffer, std::int64_t bytes)
{
    auto* memory = static_cast<Memory*>(user);
    const std::size_t n = std::min(static_cast<std::size_t>(bytes), memory->bytes.size() - memory->position);
    std::copy_n(memory->bytes.begin() + static_cast<std::ptrdiff_t>(memory->position), n,
                static_cast<unsigned char*>(buffer));
    memory->position += n;
    return static_cast<std::int64_t>(n);
}

int memorySeek(void* user, std::int64_t offset)
{
    auto* memory = static_cast<Memory*>(user);
    if (offset < 0 || static_cast<std::size_t>(offset) > memory->bytes.size())
        return -1;
    memory->position = static_cast<std::size_t>(offset);
    return 0;
}

std::int64_t memorySize(void* user) { return static_cast<std::int64_t>(static_cast<Memory*>(user)->bytes.size()); }

// What the API made of a file: the status the open or the first failing
// read gave, ZOLF_OK when it played to its end. Reads go on past every bad
// super-frame, as a player's do.
zolf_status outcome(zolf_decoder* decoder, zolf_status openStatus)
{
    if (decoder == nullptr)
        return openStatus;
    zolf_stream_info info{};
    zolf_decoder_info(decoder, &info);
    std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
    zolf_status result = ZOLF_OK;
    for (;;) {
        const std::int64_t got = zolf_decoder_read_float(decoder, block.data(), 4096);
        if (got == 0)
            break;
        if (got < 0) {
            if (result == ZOLF_OK)
                result = zolf_decoder_status(decoder);
            // A player goes on after the bad super-frame.
            const std::int64_t bad = zolf_decoder_bad_super_frame(decoder);
            EXPECT_GE(bad, 0);
            if (zolf_decoder_seek(decoder, (bad + 1) * info.frames_per_super_frame) != 0)
                break;
        }
    }
    zolf_decoder_close(decoder);
    return result;
}

zolf_status throughPath(const fs::path& file)
{
    zolf_status status = ZOLF_ERROR_INTERNAL;
    zolf_decoder* decoder = zolf_decoder_open(file.string().c_str(), nullptr, &status);
    return outcome(decoder, status);
}

zolf_status throughCallbacks(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    Memory memory{std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {})};
    const zolf_io io{memoryRead, memorySeek, memorySize};
    zolf_status status = ZOLF_ERROR_INTERNAL;
    zolf_decoder* decoder = zolf_decoder_open_io(&io, &memory, nullptr, &status);
    return outcome(decoder, status);
}

// The reason each file was made to show, at the default factor.
const std::map<std::string, zolf_status> expectedOutcomes = {
    {"decode-blocks-do-not-tile-frame.wav", ZOLF_ERROR_BLOCKS_DO_NOT_TILE},
    {"decode-blocks-past-super-frame.wav", ZOLF_ERROR_BLOCKS_PAST_SUPER_FRAME},
    {"decode-codes-past-data.wav", ZOLF_ERROR_CODES_PAST_DATA},
    {"decode-densest-super-frame.wav", ZOLF_OK},
    {"decode-domain-indexes-past-data.wav", ZOLF_ERROR_DOMAIN_INDEXES_PAST_DATA},
    // Decodes at the base rate only; the default factor is 4.
    {"decode-domain-outside-frame-at-16x-only.wav", ZOLF_ERROR_DOMAIN_OUTSIDE_FRAME},
    {"decode-domain-outside-frame.wav", ZOLF_ERROR_DOMAIN_OUTSIDE_FRAME},
    {"decode-find-bytes-unreadable.wav", ZOLF_ERROR_READ},
    {"decode-map-span-reversed.wav", ZOLF_ERROR_MAP_SPAN_REVERSED},
    {"decode-map-span-too-large.wav", ZOLF_ERROR_READ},
    {"decode-offsets-past-data.wav", ZOLF_ERROR_OFFSETS_PAST_DATA},
    {"decode-scales-past-data.wav", ZOLF_ERROR_SCALES_PAST_DATA},
    {"mutated-but-decodable.wav", ZOLF_OK},
    // Kept from long fuzzing runs for the edges they reach.
    {"decode-blocks-past-super-frame-8e99cff4.wav", ZOLF_ERROR_BLOCKS_PAST_SUPER_FRAME},
    {"decode-map-span-reversed-f14ac252.wav", ZOLF_ERROR_MAP_SPAN_REVERSED},
    {"decodes-41cf5ed3.wav", ZOLF_OK},
    {"open-unsupported-sample-width-6d138eb2.wav", ZOLF_ERROR_SAMPLE_WIDTH},
    {"not-riff.wav", ZOLF_ERROR_NOT_ZOLF},
    {"open-geometry-too-large.wav", ZOLF_ERROR_TOO_LARGE},
    {"open-unsupported-sample-width.wav", ZOLF_ERROR_SAMPLE_WIDTH},
    {"open-zero-block-align.wav", ZOLF_ERROR_ZERO_BLOCK_ALIGN},
    {"open-zero-channel-count.wav", ZOLF_ERROR_ZERO_CHANNEL_COUNT},
    {"open-zero-domain-divisor.wav", ZOLF_ERROR_ZERO_DOMAIN_POSITION_DIVISOR},
    {"open-zero-frames-per-super-frame.wav", ZOLF_ERROR_ZERO_FRAMES_PER_SUPER_FRAME},
    {"open-zero-samples-per-frame.wav", ZOLF_ERROR_ZERO_SAMPLES_PER_FRAME},
};

std::vector<fs::path> corpusFiles()
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(ZOLF_CORPUS_DIR))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(LibzolfCorpus, EveryHostileFileGivesItsReasonThroughBothOpenCalls)
{
    const std::vector<fs::path> files = corpusFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const zolf_status byPath = throughPath(file);
        EXPECT_EQ(throughCallbacks(file), byPath);
        // Files added to the corpus later need no entry to be replayed.
        const auto expected = expectedOutcomes.find(name);
        if (expected != expectedOutcomes.end()) {
            EXPECT_EQ(byPath, expected->second) << zolf_status_string(byPath);
        }
    }
}

// A file's facts agree with what probing and opening it give: a file that
// is no ZOLF stream is refused as one, and a stream with no factor to
// render at is refused for the reason its facts name.
TEST(LibzolfCorpus, EveryHostileFilesFactsAgreeWithItsProbeAndItsDecoder)
{
    for (const fs::path& file : corpusFiles()) {
        SCOPED_TRACE(file.filename().string());
        zolf_status status = ZOLF_ERROR_INTERNAL;
        zolf_file* opened = zolf_file_open(file.string().c_str(), &status);
        ASSERT_NE(opened, nullptr) << zolf_last_error();
        zolf_file_facts facts{};
        ASSERT_EQ(zolf_file_get_facts(opened, &facts), 0);
        EXPECT_EQ(std::string(zolf_file_not_zolf_reason(opened)).empty(), facts.is_zolf == 1);
        zolf_file_close(opened);

        std::ifstream in(file, std::ios::binary);
        const std::vector<unsigned char> bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(zolf_probe(bytes.data(), bytes.size()), facts.is_zolf);
        zolf_decoder* decoder = zolf_decoder_open(file.string().c_str(), nullptr, &status);
        if (facts.is_zolf == 0 || facts.factors == 0) {
            EXPECT_EQ(decoder, nullptr);
            EXPECT_EQ(status, facts.decoder_status) << zolf_last_error();
        }
        zolf_decoder_close(decoder);
    }
}

} // namespace
