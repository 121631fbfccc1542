// The encoding half of the C API: what goes in comes back out through the
// decoder (bit-exact when lossless), by name or through callbacks alike;
// a wrong frame count, an abort or a failing output leaves nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/zolf_file_builder.h"
#include "zolf/zolf.h"

namespace {

namespace fs = std::filesystem;

// Output through callbacks, into memory; `failAfter` bytes make writes fail.
struct MemoryOutput {
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    std::size_t failAfter = SIZE_MAX;
};

int outputWrite(void* user, const void* buffer, std::int64_t count)
{
    auto* out = static_cast<MemoryOutput*>(user);
    const auto n = static_cast<std::size_t>(count);
    if (out->position + n > out->failAfter)
        return -1;
    if (out->position + n > out->bytes.size())
        out->bytes.resize(out->position + n);
    std::memcpy(out->bytes.data() + out->position, buffer, n);
    out->position += n;
    return 0;
}

int outputSeek(void* user, std::int64_t offset)
{
    static_cast<MemoryOutput*>(user)->position = static_cast<std::size_t>(offset);
    return 0;
}

constexpr zolf_output_io memoryCallbacks{outputWrite, outputSeek};

zolf_audio_format formatOf(int rate, int channels, int bits, std::int64_t frames)
{
    zolf_audio_format format{};
    format.rate = rate;
    format.channels = channels;
    format.bits = bits;
    format.frames = frames;
    return format;
}

zolf_encode_options optionsWith(bool lossless)
{
    zolf_encode_options options;
    zolf_encode_options_init(&options);
    options.lossless = lossless ? 1 : 0;
    return options;
}

// A two-tone stereo signal at 16 bits, left-justified.
std::vector<std::int32_t> tones(std::int64_t frames)
{
    std::vector<std::int32_t> samples(static_cast<std::size_t>(frames * 2));
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        samples[static_cast<std::size_t>(2 * i)] = static_cast<std::int32_t>(std::lround(9000 * std::sin(2 * M_PI * 440 * t))) * 65536;
        samples[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::int32_t>(std::lround(7000 * std::sin(2 * M_PI * 660 * t))) * 65536;
    }
    return samples;
}

// Writes `samples` in uneven pieces and finishes.
zolf_status encodeAll(zolf_encoder* encoder, const std::vector<std::int32_t>& samples, zolf_encode_summary* summary)
{
    const auto frames = static_cast<std::int64_t>(samples.size() / 2);
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = std::min<std::int64_t>(frames - done, 3001);
        EXPECT_EQ(zolf_encoder_write_s32(encoder, samples.data() + 2 * done, n), n) << zolf_last_error();
        done += n;
    }
    return zolf_encoder_finish(encoder, summary);
}

std::vector<std::int32_t> decodeAtBaseRate(const fs::path& file)
{
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    options.factor = 1;
    options.output_bits = 16;
    zolf_status status = ZOLF_OK;
    zolf_decoder* decoder = zolf_decoder_open(file.c_str(), &options, &status);
    EXPECT_NE(decoder, nullptr) << zolf_last_error();
    if (decoder == nullptr)
        return {};
    zolf_stream_info info{};
    zolf_decoder_info(decoder, &info);
    std::vector<std::int32_t> samples(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(zolf_decoder_read_s32(decoder, samples.data(), info.frames), info.frames);
    zolf_decoder_close(decoder);
    return samples;
}

std::vector<unsigned char> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Files in the test's own directory, to show that nothing was left behind.
std::vector<std::string> filesBeside(const fs::path& file)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(file.filename().string(), 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

constexpr std::int64_t testFrames = 30000;

TEST(LibzolfEncoder, LosslessRoundTripIsBitExactByNameAndThroughCallbacks)
{
    const std::vector<std::int32_t> input = tones(testFrames);
    const zolf_audio_format format = formatOf(44100, 2, 16, testFrames);
    const zolf_encode_options options = optionsWith(true);
    const fs::path file = zolftest::tempPath("lossless.wav");

    zolf_status status = ZOLF_ERROR_INTERNAL;
    zolf_encoder* byName = zolf_encoder_open(file.c_str(), &format, &options, &status);
    ASSERT_NE(byName, nullptr) << zolf_last_error();
    zolf_encode_summary summary{};
    ASSERT_EQ(encodeAll(byName, input, &summary), ZOLF_OK) << zolf_last_error();
    EXPECT_EQ(summary.frames, testFrames);
    EXPECT_EQ(summary.base_rate, 44100);
    EXPECT_EQ(summary.stream_bits, 16);
    EXPECT_EQ(summary.file_bytes, static_cast<std::int64_t>(fs::file_size(file)));
    EXPECT_EQ(decodeAtBaseRate(file), input);

    MemoryOutput memory;
    zolf_encoder* throughIo = zolf_encoder_open_io(&memoryCallbacks, &memory, &format, &options, &status);
    ASSERT_NE(throughIo, nullptr) << zolf_last_error();
    ASSERT_EQ(encodeAll(throughIo, input, nullptr), ZOLF_OK) << zolf_last_error();
    EXPECT_EQ(memory.bytes, bytesOf(file));
    EXPECT_EQ(filesBeside(file), std::vector<std::string>{file.filename().string()});
}

TEST(LibzolfEncoder, FloatInputKeepsWithinOneLsbAndCountsClipping)
{
    constexpr std::int64_t frames = 20000;
    std::vector<float> input(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i)
        input[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i)));
    input[100] = 1.5f;
    input[200] = -2.0f;
    const zolf_audio_format format = formatOf(44100, 1, 16, frames);
    const fs::path file = zolftest::tempPath("float.wav");
    zolf_encoder* encoder = zolf_encoder_open(file.c_str(), &format, nullptr, nullptr);
    ASSERT_NE(encoder, nullptr) << zolf_last_error();
    ASSERT_EQ(zolf_encoder_write_float(encoder, input.data(), frames), frames);
    zolf_encode_summary summary{};
    ASSERT_EQ(zolf_encoder_finish(encoder, &summary), ZOLF_OK) << zolf_last_error();
    EXPECT_EQ(summary.clipped_samples, 2);
    const std::vector<std::int32_t> decoded = decodeAtBaseRate(file);
    ASSERT_EQ(decoded.size(), input.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const double expected = std::clamp(std::round(static_cast<double>(input[i]) * 32768.0), -32768.0, 32767.0);
        ASSERT_LE(std::abs(decoded[i] / 65536 - expected), 1.0) << "sample " << i;
    }
}

TEST(LibzolfEncoder, AWrongFrameCountOrAnAbortLeavesNothingBehind)
{
    const std::vector<std::int32_t> input = tones(testFrames);
    const zolf_audio_format format = formatOf(44100, 2, 16, testFrames);
    const fs::path file = zolftest::tempPath("count.wav");
    const auto open = [&] { return zolf_encoder_open(file.c_str(), &format, nullptr, nullptr); };

    // Too many: refused whole, and the encoder has failed.
    zolf_encoder* tooMany = open();
    ASSERT_NE(tooMany, nullptr);
    EXPECT_EQ(zolf_encoder_write_s32(tooMany, input.data(), testFrames - 10), testFrames - 10);
    EXPECT_EQ(zolf_encoder_write_s32(tooMany, input.data(), 11), -1);
    EXPECT_EQ(zolf_encoder_status(tooMany), ZOLF_ERROR_FRAME_COUNT);
    EXPECT_EQ(zolf_encoder_finish(tooMany, nullptr), ZOLF_ERROR_FRAME_COUNT);
    EXPECT_TRUE(filesBeside(file).empty());

    // Too few.
    zolf_encoder* tooFew = open();
    EXPECT_EQ(zolf_encoder_write_s32(tooFew, input.data(), 100), 100);
    EXPECT_EQ(zolf_encoder_finish(tooFew, nullptr), ZOLF_ERROR_FRAME_COUNT);
    EXPECT_NE(std::string(zolf_last_error()).find("100 of the 30000"), std::string::npos) << zolf_last_error();
    EXPECT_TRUE(filesBeside(file).empty());

    // An abort leaves an existing file of that name as it was.
    { std::ofstream(file) << "precious"; }
    zolf_encoder* aborted = open();
    EXPECT_EQ(zolf_encoder_write_s32(aborted, input.data(), 20000), 20000);
    zolf_encoder_abort(aborted);
    EXPECT_EQ(filesBeside(file), std::vector<std::string>{file.filename().string()});
    EXPECT_EQ(bytesOf(file), (std::vector<unsigned char>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    zolf_encoder_abort(nullptr);
}

// Tags set before the first frame come back through the decoder, a second
// value replacing the first; names, sizes and a late call are refused.
TEST(LibzolfEncoder, TagsSetBeforeTheFirstFrameAreStored)
{
    const std::vector<std::int32_t> input = tones(testFrames);
    const zolf_audio_format format = formatOf(44100, 2, 16, testFrames);
    const fs::path file = zolftest::tempPath("tagged.wav");
    zolf_encoder* encoder = zolf_encoder_open(file.c_str(), &format, nullptr, nullptr);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(zolf_encoder_set_tag(encoder, "title", "first"), 0);
    EXPECT_EQ(zolf_encoder_set_tag(encoder, "Artist", "The ZOLF authors"), 0);
    EXPECT_EQ(zolf_encoder_set_tag(encoder, "TITLE", "Étude"), 0);
    EXPECT_EQ(zolf_encoder_set_tag(encoder, "IENG", "an engineer"), 0);
    const struct {
        const char* name;
        std::string value;
        const char* why;
    } refused[] = {
        {"bogus", "x", "no tag named 'bogus'"},
        {"ieng", "x", "no tag named 'ieng'"},
        {"comment", std::string(70000, 'x'), "more than 64 KiB"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(zolf_encoder_set_tag(encoder, c.name, c.value.c_str()), -1) << c.name;
        EXPECT_NE(std::string(zolf_last_error()).find(c.why), std::string::npos) << zolf_last_error();
    }
    EXPECT_EQ(zolf_encoder_set_tag(encoder, nullptr, "x"), -1);
    EXPECT_EQ(zolf_encoder_write_s32(encoder, input.data(), 1000), 1000);
    EXPECT_EQ(zolf_encoder_set_tag(encoder, "album", "late"), -1);
    EXPECT_NE(std::string(zolf_last_error()).find("before the first frame"), std::string::npos) << zolf_last_error();
    for (std::int64_t done = 1000; done < testFrames; done += 1000)
        ASSERT_EQ(zolf_encoder_write_s32(encoder, input.data() + 2 * done, 1000), 1000);
    ASSERT_EQ(zolf_encoder_finish(encoder, nullptr), ZOLF_OK) << zolf_last_error();

    zolf_decoder* decoder = zolf_decoder_open(file.c_str(), nullptr, nullptr);
    ASSERT_NE(decoder, nullptr);
    std::vector<std::pair<std::string, std::string>> tags;
    for (int i = 0; i < zolf_decoder_tag_count(decoder); ++i) {
        const char* name = nullptr;
        const char* value = zolf_decoder_tag(decoder, i, &name);
        tags.emplace_back(name, value);
    }
    zolf_decoder_close(decoder);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"title", "Étude"}, {"artist", "The ZOLF authors"}, {"IENG", "an engineer"}};
    EXPECT_EQ(tags, expected);
}

TEST(LibzolfEncoder, RefusesFormatsAndOutputsItCannotTake)
{
    struct Case {
        const char* what;
        zolf_audio_format format;
        int baseRate;
        zolf_status expected;
    };
    const Case cases[] = {
        {"three channels", formatOf(44100, 3, 16, 1000), 0, ZOLF_ERROR_INVALID_ARGUMENT},
        {"12-bit samples", formatOf(44100, 2, 12, 1000), 0, ZOLF_ERROR_INVALID_ARGUMENT},
        {"a rate of 0", formatOf(0, 2, 16, 1000), 0, ZOLF_ERROR_INVALID_ARGUMENT},
        {"no frames", formatOf(44100, 2, 16, 0), 0, ZOLF_ERROR_INVALID_ARGUMENT},
        {"a base rate the input's is no power-of-two multiple of", formatOf(96000, 2, 16, 100000), 44100,
         ZOLF_ERROR_ENCODE_SETTINGS},
    };
    const fs::path file = zolftest::tempPath("refused.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zolf_encode_options options = optionsWith(false);
        options.base_rate = c.baseRate;
        zolf_status status = ZOLF_OK;
        EXPECT_EQ(zolf_encoder_open(file.c_str(), &c.format, &options, &status), nullptr);
        EXPECT_EQ(status, c.expected) << zolf_last_error();
        EXPECT_STRNE(zolf_last_error(), "");
    }
    zolf_status status = ZOLF_OK;
    const zolf_audio_format format = formatOf(44100, 2, 16, testFrames);
    EXPECT_EQ(zolf_encoder_open("/nonexistent-directory/x.wav", &format, nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_WRITE);

    // An output that fails part way: the write or the finish says so.
    MemoryOutput failing;
    failing.failAfter = 5000;
    zolf_encoder* encoder = zolf_encoder_open_io(&memoryCallbacks, &failing, &format, nullptr, &status);
    ASSERT_NE(encoder, nullptr);
    const std::vector<std::int32_t> input = tones(testFrames);
    for (std::int64_t done = 0; done < testFrames; done += 1000)
        if (zolf_encoder_write_s32(encoder, input.data() + 2 * done, 1000) < 0)
            break;
    EXPECT_EQ(zolf_encoder_finish(encoder, nullptr), ZOLF_ERROR_WRITE);
}

} // namespace
