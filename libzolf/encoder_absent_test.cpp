// A build of libzolf without the encoder: every encoder call fails with
// ZOLF_ERROR_NOT_BUILT and says why, and none of them writes anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "zolf/zolf.h"

namespace {

namespace fs = std::filesystem;

// Has to match the library's text to the letter, since the tests compare the whole string.
const char* const noEncoder = "this build of libzolf has no encoder";

zolf_audio_format stereoCd()
{
    zolf_audio_format format{};
    format.rate = 44100;
    format.channels = 2;
    format.bits = 16;
    format.frames = 44100;
    return format;
}

// An output that counts what is written through it.
struct CountingOutput {
    // Shared by write and seek, so a single zero at the end shows that neither was called.
    int calls = 0;
    static int write(void* user, const void*, std::int64_t)
    {
        ++static_cast<CountingOutput*>(user)->calls;
        return 0;
    }
    static int seek(void* user, std::int64_t)
    {
        ++static_cast<CountingOutput*>(user)->calls;
        return 0;
    }
};

struct EncoderCall {
    // Also becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    // Makes the call; returns the status it reports.
    std::function<zolf_status()> call;
};

// Found by argument lookup: the test's name says the call.
void PrintTo(const EncoderCall& call, std::ostream* out) { *out << call.name; }

class LibzolfWithoutEncoder : public ::testing::TestWithParam<EncoderCall> {};

TEST_P(LibzolfWithoutEncoder, FailsAsNotBuiltAndSaysWhy)
{
    // Another failure first, so that the reason read afterwards is this call's.
    zolf_decoder_close(zolf_decoder_open(nullptr, nullptr, nullptr));
    // Makes sure the decoder's failure really replaced the reason; otherwise a text left by an
    // earlier test could pass for this call's.
    ASSERT_STRNE(zolf_last_error(), noEncoder);

    EXPECT_EQ(GetParam().call(), ZOLF_ERROR_NOT_BUILT);
    EXPECT_STREQ(zolf_last_error(), noEncoder);
}

// These stand at namespace scope because the lambdas in the table capture nothing and run later,
// when the test body calls them.
const zolf_audio_format format = stereoCd();
const std::int32_t samples[2] = {0, 0};
const float floats[2] = {0.0f, 0.0f};
const double doubles[2] = {0.0, 0.0};

// The write and set calls report failure as -1 and carry no status, so -1 stands for the expected
// status here and any other result is turned into one that fails the test. The reason text then
// shows which failure it was.
zolf_status fromCount(std::int64_t result) { return result == -1 ? ZOLF_ERROR_NOT_BUILT : ZOLF_ERROR_INTERNAL; }

// The open calls and abort have tests of their own below, since they return a pointer or nothing.
INSTANTIATE_TEST_SUITE_P(
    EveryEncoderCall, LibzolfWithoutEncoder,
    ::testing::Values(
        EncoderCall{"check", [] { return zolf_encode_check(&format, nullptr); }},
        EncoderCall{"set_tag", [] { return fromCount(zolf_encoder_set_tag(nullptr, "title", "x")); }},
        EncoderCall{"set_progress", [] { return fromCount(zolf_encoder_set_progress(nullptr, nullptr, nullptr)); }},
        EncoderCall{"write_s32", [] { return fromCount(zolf_encoder_write_s32(nullptr, samples, 1)); }},
        EncoderCall{"write_float", [] { return fromCount(zolf_encoder_write_float(nullptr, floats, 1)); }},
        EncoderCall{"write_double", [] { return fromCount(zolf_encoder_write_double(nullptr, doubles, 1)); }},
        EncoderCall{"status", [] { return zolf_encoder_status(nullptr); }},
        EncoderCall{"finish", [] { return zolf_encoder_finish(nullptr, nullptr); }}),
    [](const ::testing::TestParamInfo<EncoderCall>& info) { return std::string(info.param.name); });

TEST(LibzolfWithoutEncoderOpen, OpeningByNameCreatesNoFile)
{
    const fs::path path = fs::path(::testing::TempDir()) / "libzolf-no-encoder.wav";
    // A file left by an earlier run would make the check for its absence fail.
    fs::remove(path);
    zolf_status status = ZOLF_OK;
    EXPECT_EQ(zolf_encoder_open(path.string().c_str(), &format, nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_NOT_BUILT);
    EXPECT_STREQ(zolf_last_error(), noEncoder);
    EXPECT_FALSE(fs::exists(path));
    // The status pointer is optional; the call must refuse just the same without one.
    EXPECT_EQ(zolf_encoder_open(path.string().c_str(), &format, nullptr, nullptr), nullptr);
}

TEST(LibzolfWithoutEncoderOpen, OpeningThroughCallbacksNeverCallsThem)
{
    CountingOutput output;
    const zolf_output_io io{&CountingOutput::write, &CountingOutput::seek};
    zolf_status status = ZOLF_OK;
    EXPECT_EQ(zolf_encoder_open_io(&io, &output, &format, nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_NOT_BUILT);
    EXPECT_STREQ(zolf_last_error(), noEncoder);
    EXPECT_EQ(output.calls, 0);
}

TEST(LibzolfWithoutEncoderOpen, FinishClearsTheSummaryAndAbortTakesNull)
{
    zolf_encode_summary summary;
    // Set to something other than zero so that the clearing can be seen.
    summary.frames = 7;
    summary.file_bytes = 7;
    EXPECT_EQ(zolf_encoder_finish(nullptr, &summary), ZOLF_ERROR_NOT_BUILT);
    EXPECT_EQ(summary.frames, 0);
    EXPECT_EQ(summary.file_bytes, 0);
    // Returns nothing to check: the test is that the call comes back.
    zolf_encoder_abort(nullptr);
}

} // namespace
