// The encoding half of the C API: what goes in comes back out through the
// decoder (bit-exact when lossless), by name or through callbacks alike;
// a wrong frame count, an abort or a failing output leaves nothing behind;
// the options shape the stream as the command line's flags do, and what
// the encoder reports is what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/zolf_file_builder.h"
#include "zolf/zolf.h"

namespace {

namespace fs = std::filesystem;

// Output through callbacks, into memory; `failAfter` bytes make writes fail.
struct MemoryOutput {
    // Grows to the furthest byte written. A write after a seek back replaces bytes in place, as in
    // a file.
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    // The default cannot be exceeded by a std::size_t, so writes do not fail unless a test lowers
    // it.
    std::size_t failAfter = SIZE_MAX;
};

int outputWrite(void* user, const void* buffer, std::int64_t count)
{
    auto* out = static_cast<MemoryOutput*>(user);
    const auto n = static_cast<std::size_t>(count);
    // Checked before anything is stored, so a refused write leaves the bytes and the position
    // alone. With a limit of 5000, a write that ends at byte 5000 passes and one that ends at 5001
    // fails.
    if (out->position + n > out->failAfter)
        return -1;
    // Only a write past the end enlarges the buffer. With 100 bytes held, 4 bytes written at
    // position 4 leave the size at 100.
    if (out->position + n > out->bytes.size())
        out->bytes.resize(out->position + n);
    std::memcpy(out->bytes.data() + out->position, buffer, n);
    out->position += n;
    return 0;
}

int outputSeek(void* user, std::int64_t offset)
{
    // The offset counts from the start of the output, not from the current position.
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
    // The defaults come first, because the call fills the whole struct and would undo a field set
    // before it.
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
        // The factor 65536 moves a 16-bit value to the top half of the 32-bit sample. The peak of
        // 9000 becomes 589824000, well inside the range, and the low 16 bits stay zero, so a
        // 16-bit stream can hold the signal exactly.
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
        // An odd piece size keeps the writes from lining up with round block sizes. For 30000
        // frames there are nine pieces of 3001 and a last one of 2991.
        const std::int64_t n = std::min<std::int64_t>(frames - done, 3001);
        // An expectation rather than an assertion, so that a failed write still reaches the finish
        // below, which frees the encoder.
        EXPECT_EQ(zolf_encoder_write_s32(encoder, samples.data() + 2 * done, n), n) << zolf_last_error();
        done += n;
    }
    return zolf_encoder_finish(encoder, summary);
}

std::vector<std::int32_t> decodeAtBaseRate(const fs::path& file)
{
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    // Factor 1 asks for the base rate itself, so the result has as many frames as the input of an
    // encoding at its own rate and can be compared sample by sample.
    options.factor = 1;
    options.output_bits = 16;
    zolf_status status = ZOLF_OK;
    zolf_decoder* decoder = zolf_decoder_open(file.c_str(), &options, &status);
    EXPECT_NE(decoder, nullptr) << zolf_last_error();
    // The expectation above does not stop the test, so a missing decoder is left here; the empty
    // result then fails the caller's comparison.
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
    // A file that cannot be opened gives an empty vector, which a comparison with expected content
    // shows.
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Files in the test's own directory, to show that nothing was left behind.
std::vector<std::string> filesBeside(const fs::path& file)
{
    std::vector<std::string> names;
    // Matches names that begin with the file's own name, so a temporary file called after the
    // target with a suffix would be found too.
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(file.filename().string(), 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// Less than the encoder's window of 65536 frames, so the whole input can be held between the two
// threads.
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
    // The input has its low 16 bits at zero and the decoder is asked for 16 bits, so plain
    // equality is the right test of a lossless stream.
    EXPECT_EQ(decodeAtBaseRate(file), input);

    MemoryOutput memory;
    zolf_encoder* throughIo = zolf_encoder_open_io(&memoryCallbacks, &memory, &format, &options, &status);
    ASSERT_NE(throughIo, nullptr) << zolf_last_error();
    ASSERT_EQ(encodeAll(throughIo, input, nullptr), ZOLF_OK) << zolf_last_error();
    // The two kinds of output have to give the same bytes, although they are separate encodings.
    // That also shows that the result does not depend on the sink or on the timing of the threads.
    EXPECT_EQ(memory.bytes, bytesOf(file));
    // Just the finished file may remain: a leftover temporary would add a second name to the list.
    EXPECT_EQ(filesBeside(file), std::vector<std::string>{file.filename().string()});
}

TEST(LibzolfEncoder, FloatInputKeepsWithinOneLsbAndCountsClipping)
{
    constexpr std::int64_t frames = 20000;
    std::vector<float> input(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i)
        input[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i)));
    // The sine peaks at 0.5, so these two samples are the only ones out of range, which is why the
    // summary must count exactly 2.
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
        // The expected value is clamped as the encoder clips: 1.5 * 32768 = 49152 becomes 32767,
        // and -2.0 becomes -32768.
        const double expected = std::clamp(std::round(static_cast<double>(input[i]) * 32768.0), -32768.0, 32767.0);
        // Dividing by 65536 brings the left-justified sample back to 16-bit units, so the
        // tolerance of 1.0 is one step of the stream.
        ASSERT_LE(std::abs(decoded[i] / 65536 - expected), 1.0) << "sample " << i;
    }
}

// Double samples are rounded from their own value, not from a float's: a
// 32-bit stream of them holds what the same samples rounded to 32-bit
// integers give, down to bits a float does not keep.
TEST(LibzolfEncoder, DoubleInputIsRoundedFromItsOwnValue)
{
    constexpr std::int64_t frames = 5000;
    std::vector<double> input(static_cast<std::size_t>(frames));
    std::vector<std::int32_t> rounded(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The added term is 1e-8 to 7e-8, or about 21 to 150 steps of a 32-bit sample. Near 0.4
        // neighbouring floats are 64 such steps apart, so a detour through float would change the
        // integers.
        input[i] = 0.4 * std::sin(0.01 * static_cast<double>(i + 1)) + 1e-8 * static_cast<double>(i % 7 + 1);
        rounded[i] = static_cast<std::int32_t>(std::lround(input[i] * 2147483648.0));
        // Guards the premise of the test: a sample that a float holds exactly could not tell the
        // two ways of rounding apart.
        ASSERT_NE(static_cast<double>(static_cast<float>(input[i])), input[i]) << "a float would keep sample " << i;
    }
    // Put in after the loop, because a float holds 1.5 exactly and the assertion above would
    // reject it. It is out of range, so it clips to the largest integer and is the single clipped
    // sample counted below.
    input[10] = 1.5;
    rounded[10] = INT32_MAX;
    const zolf_audio_format format = formatOf(44100, 1, 32, frames);
    MemoryOutput fromDoubles;
    zolf_encoder* encoder = zolf_encoder_open_io(&memoryCallbacks, &fromDoubles, &format, nullptr, nullptr);
    ASSERT_NE(encoder, nullptr) << zolf_last_error();
    ASSERT_EQ(zolf_encoder_write_double(encoder, input.data(), frames), frames);
    zolf_encode_summary summary{};
    ASSERT_EQ(zolf_encoder_finish(encoder, &summary), ZOLF_OK) << zolf_last_error();
    EXPECT_EQ(summary.clipped_samples, 1);

    MemoryOutput fromIntegers;
    encoder = zolf_encoder_open_io(&memoryCallbacks, &fromIntegers, &format, nullptr, nullptr);
    ASSERT_NE(encoder, nullptr) << zolf_last_error();
    ASSERT_EQ(zolf_encoder_write_s32(encoder, rounded.data(), frames), frames);
    ASSERT_EQ(zolf_encoder_finish(encoder, nullptr), ZOLF_OK) << zolf_last_error();
    // Compared inside EXPECT_TRUE, so that a mismatch does not print both streams.
    EXPECT_TRUE(fromDoubles.bytes == fromIntegers.bytes);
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
    // Leaves room for 10 frames, so the next piece of 11 is one too many, and none of it may be
    // taken.
    EXPECT_EQ(zolf_encoder_write_s32(tooMany, input.data(), testFrames - 10), testFrames - 10);
    EXPECT_EQ(zolf_encoder_write_s32(tooMany, input.data(), 11), -1);
    // Read before the finish, since that call frees the encoder.
    EXPECT_EQ(zolf_encoder_status(tooMany), ZOLF_ERROR_FRAME_COUNT);
    // Here 29990 frames are written, so the finish finds too few as well, but the first failure
    // stays.
    EXPECT_EQ(zolf_encoder_finish(tooMany, nullptr), ZOLF_ERROR_FRAME_COUNT);
    EXPECT_TRUE(filesBeside(file).empty());

    // Too few.
    zolf_encoder* tooFew = open();
    EXPECT_EQ(zolf_encoder_write_s32(tooFew, input.data(), 100), 100);
    EXPECT_EQ(zolf_encoder_finish(tooFew, nullptr), ZOLF_ERROR_FRAME_COUNT);
    // The message has to give both counts, what was written and what the encoder was opened for.
    EXPECT_NE(std::string(zolf_last_error()).find("100 of the 30000"), std::string::npos) << zolf_last_error();
    EXPECT_TRUE(filesBeside(file).empty());

    // An abort leaves an existing file of that name as it was.
    { std::ofstream(file) << "precious"; }
    zolf_encoder* aborted = open();
    // Stops at 20000 of 30000 frames, so the encoder is aborted in the middle of its input.
    EXPECT_EQ(zolf_encoder_write_s32(aborted, input.data(), 20000), 20000);
    zolf_encoder_abort(aborted);
    EXPECT_EQ(filesBeside(file), std::vector<std::string>{file.filename().string()});
    // The old content is still there because the encoder's file takes the target's name only in a
    // successful finish.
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
    // Common names are accepted in any case: this one and \"TITLE\" below are spelled differently
    // from what the decoder gives back.
    EXPECT_EQ(zolf_encoder_set_tag(encoder, "Artist", "The ZOLF authors"), 0);
    EXPECT_EQ(zolf_encoder_set_tag(encoder, "TITLE", "Étude"), 0);
    // A four-letter id can be given as it is, but only in capitals: \"ieng\" is among the refused
    // names below.
    EXPECT_EQ(zolf_encoder_set_tag(encoder, "IENG", "an engineer"), 0);
    const struct {
        const char* name;
        std::string value;
        // A part of the message is enough, since the text goes on after it, for example with a
        // hint of the names that can be used.
        const char* why;
    } refused[] = {
        {"bogus", "x", "no tag named 'bogus'"},
        {"ieng", "x", "no tag named 'ieng'"},
        {"comment", std::string(70000, 'x'), "more than 64 KiB"},
    };
    for (const auto& c : refused) {
        // The comment of 70000 characters is over the limit of 65536 bytes by itself. These
        // refusals must not harm the encoder: it goes on to encode normally, and none of the
        // refused values shows up in the decoded list.
        EXPECT_EQ(zolf_encoder_set_tag(encoder, c.name, c.value.c_str()), -1) << c.name;
        EXPECT_NE(std::string(zolf_last_error()).find(c.why), std::string::npos) << zolf_last_error();
    }
    EXPECT_EQ(zolf_encoder_set_tag(encoder, nullptr, "x"), -1);
    EXPECT_EQ(zolf_encoder_write_s32(encoder, input.data(), 1000), 1000);
    // The 1000 frames just written end the time for setting tags.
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
    // The replaced title keeps its first place in the list, with the second value. Names come back
    // in lower case where there is a common name, and as the id where there is none.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"title", "Étude"}, {"artist", "The ZOLF authors"}, {"IENG", "an engineer"}};
    EXPECT_EQ(tags, expected);
}

// A zero leaves the choice to the encoder, so a test names just the values it is about.
zolf_encode_options optionsFor(int baseRate, int framesPerSuperFrame = 0, int samplesPerFrame = 0)
{
    zolf_encode_options options = optionsWith(false);
    options.base_rate = baseRate;
    options.frames_per_super_frame = framesPerSuperFrame;
    options.samples_per_frame = samplesPerFrame;
    return options;
}

// zolf_encode_check refuses what zolf_encoder_open refuses, with the same
// status and reason, and leaves nothing behind; each status names what is
// at fault, and the reason names no command-line option.
TEST(LibzolfEncoder, CheckAndOpenRefuseTheSameWithTheStatusOfWhatIsAtFault)
{
    struct Case {
        const char* what;
        zolf_audio_format format;
        zolf_encode_options options;
        zolf_status expected;
    };
    const zolf_audio_format cd = formatOf(44100, 2, 16, 1000);
    // Takes the options by value and sets one field through a pointer to member, so each row can
    // differ from the shared defaults in a single place.
    const auto with = [](zolf_encode_options options, int zolf_encode_options::*field, int value) {
        options.*field = value;
        return options;
    };
    // Some rows rest on arithmetic. 96000 / 44100 is about 2.18, not a power of two. 1 x 1 sample
    // is below the minimum of 2, and 2^20 x 2^20 = 2^40 does not fit in 32 bits. 2^28 stereo
    // frames at 4 bytes a sample come to 2^31 bytes, which is 2 GiB before any header. Where the
    // caller chose the frame size the status names that size; where the default is too large for
    // the rate it names the input.
    const Case cases[] = {
        {"three channels", formatOf(44100, 3, 16, 1000), optionsFor(0), ZOLF_ERROR_INVALID_ARGUMENT},
        {"12-bit samples", formatOf(44100, 2, 12, 1000), optionsFor(0), ZOLF_ERROR_INVALID_ARGUMENT},
        {"a rate of 0", formatOf(0, 2, 16, 1000), optionsFor(0), ZOLF_ERROR_INVALID_ARGUMENT},
        {"no frames", formatOf(44100, 2, 16, 0), optionsFor(0), ZOLF_ERROR_INVALID_ARGUMENT},
        {"quality 11", cd, with(optionsFor(0), &zolf_encode_options::quality, 11), ZOLF_ERROR_INVALID_ARGUMENT},
        {"frames per super-frame past 2^20", cd, optionsFor(0, (1 << 20) + 1), ZOLF_ERROR_INVALID_ARGUMENT},
        {"negative samples per frame", cd, optionsFor(0, 0, -1), ZOLF_ERROR_INVALID_ARGUMENT},
        {"divisor 2048", cd, with(optionsFor(0), &zolf_encode_options::domain_position_divisor, 2048),
         ZOLF_ERROR_INVALID_ARGUMENT},
        {"a base rate the input's is no power-of-two multiple of", formatOf(96000, 2, 16, 100000), optionsFor(44100),
         ZOLF_ERROR_BASE_RATE},
        {"a master above 192 kHz", formatOf(384000, 1, 16, 1000), optionsFor(96000), ZOLF_ERROR_BASE_RATE},
        {"a base rate too low for its frames", formatOf(2, 1, 16, 4000), optionsFor(1), ZOLF_ERROR_BASE_RATE},
        {"lossless with a base rate", formatOf(96000, 2, 16, 1000),
         with(optionsFor(48000), &zolf_encode_options::lossless, 1), ZOLF_ERROR_ENCODE_SETTINGS},
        {"one sample a super-frame", cd, optionsFor(0, 1, 1), ZOLF_ERROR_FRAME_SIZE},
        {"super-frames past 32 bits", cd, optionsFor(0, 1 << 20, 1 << 20), ZOLF_ERROR_FRAME_SIZE},
        {"frames chosen too large for the rate", formatOf(1, 1, 16, 256), optionsFor(0, 0, 64), ZOLF_ERROR_FRAME_SIZE},
        {"a rate too low for the default frames", formatOf(1, 1, 16, 256), optionsFor(0), ZOLF_ERROR_ENCODE_INPUT},
        {"a stream past 2 GiB", formatOf(44100, 2, 32, std::int64_t{1} << 28), optionsFor(0),
         ZOLF_ERROR_ENCODE_INPUT},
    };
    const fs::path file = zolftest::tempPath("refused.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zolf_encode_check(&c.format, &c.options), c.expected) << zolf_last_error();
        // Copied into a string, because the open call below records its own reason and the two are
        // compared.
        const std::string reason = zolf_last_error();
        EXPECT_NE(reason, "");
        // The library's messages go to programs that have no command line, so no flag may be
        // spelled out in them.
        EXPECT_EQ(reason.find("--"), std::string::npos) << reason;
        // Starts as ZOLF_OK, so an open that failed to report would be noticed.
        zolf_status status = ZOLF_OK;
        EXPECT_EQ(zolf_encoder_open(file.c_str(), &c.format, &c.options, &status), nullptr);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(zolf_last_error(), reason);
        EXPECT_TRUE(filesBeside(file).empty());
    }
    // Options may be null and stand for the defaults, as the next line shows, but a format is
    // required.
    EXPECT_EQ(zolf_encode_check(nullptr, nullptr), ZOLF_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(zolf_encode_check(&cd, nullptr), ZOLF_OK);
    // An accepted geometry, so that the refusals above are not simply a refusal of any chosen
    // frame size.
    const zolf_encode_options geometry = optionsFor(0, 3, 200);
    EXPECT_EQ(zolf_encode_check(&cd, &geometry), ZOLF_OK);
}

// A refused setting's complaint is what follows the setting's own name in
// zolf_last_error, so that a front end can put its own name in its place;
// a refusal of the input names no setting.
TEST(LibzolfEncoder, ARefusedSettingIsNamedThenComplainedOf)
{
    const zolf_audio_format cd = formatOf(44100, 2, 16, 1000);
    zolf_encode_options quality11 = optionsFor(0);
    quality11.quality = 11;
    zolf_encode_options losslessMaster = optionsFor(48000);
    losslessMaster.lossless = 1;
    const struct {
        const char* what;
        zolf_audio_format format;
        zolf_encode_options options;
        // Followed directly by `complaint`, which begins with its own space, so that the two parts
        // join into the full message.
        const char* named;     // what zolf_last_error starts with
        const char* complaint; // the rest; "" for none
    } cases[] = {
        {"no power-of-two divisor", formatOf(96000, 2, 16, 100000), optionsFor(44100), "a base rate of 44100 Hz",
         " needs an input at 2, 4, 8... times it, not at 96000 Hz"},
        {"a base rate too low", formatOf(2, 1, 16, 4000), optionsFor(1), "a base rate of 1 Hz",
         " is too low: its frames are too large for the decoder at 32768 Hz"},
        {"one sample a super-frame", cd, optionsFor(0, 1, 1), "frames per super-frame x samples per frame (1 x 1)",
         " must be at least 2"},
        {"quality 11", cd, quality11, "quality", " must be 0 to 10, not 11"},
        {"lossless with a base rate", formatOf(96000, 2, 16, 1000), losslessMaster, "lossless",
         " keeps the input rate: it cannot be combined with a base rate"},
        {"three channels", formatOf(44100, 3, 16, 1000), optionsFor(0), "the encoder takes 1 or 2 channels", ""},
        {"a rate too low for the default frames", formatOf(1, 1, 16, 256), optionsFor(0), "1 Hz is too low a rate",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(zolf_encode_check(&c.format, &c.options), ZOLF_OK);
        const std::string reason = zolf_last_error();
        const std::string complaint = zolf_last_error_complaint();
        // rfind with position 0 looks at the start of the string only, so this is a test for a
        // prefix.
        EXPECT_EQ(reason.rfind(c.named, 0), 0u) << reason;
        if (*c.complaint != '\0') {
            EXPECT_EQ(complaint.rfind(c.complaint, 0), 0u) << complaint;
            // The prefix check alone would accept extra text; this one pins the whole message.
            // \"quality\" and \" must be 0 to 10, not 11\" together give all of zolf_last_error.
            EXPECT_EQ(std::string(c.named) + complaint, reason);
        } else {
            // A refusal of the input has to clear the complaint too, or the one from the row
            // before would still be there.
            EXPECT_EQ(complaint, "");
        }
        EXPECT_EQ(zolf_last_error(), reason) << "asking for the complaint changes nothing";
    }
}

// The zolf command of this build, to compare with: beside the build
// directory this test runs from.
fs::path zolfCommand()
{
#ifdef ZOLF_BINARY
    return ZOLF_BINARY;
#else
    // With an error code the call gives an empty path instead of throwing, and the caller's check
    // that the command exists then reports it. Two steps up lead from the test program to the
    // directory above its own.
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "zolf";
#endif
}

std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// `frames` frames of two tones, left-justified 16-bit samples.
std::vector<std::int32_t> tonesAt(int rate, int channels, std::int64_t frames)
{
    std::vector<std::int32_t> samples(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / rate;
            // Channel 0 has 440 Hz and channel 1 has 660 Hz, with 5000 Hz in both, so stereo
            // channels are related but not equal. The sum peaks below 12000, inside the 16-bit
            // range.
            const double v = 9000 * std::sin(2 * M_PI * (440 + 220 * c) * t) + 3000 * std::sin(2 * M_PI * 5000 * t);
            samples[static_cast<std::size_t>(i * channels + c)] = static_cast<std::int32_t>(std::lround(v)) * 65536;
        }
    return samples;
}

// The same samples as a 16-bit WAVE file, as the command line reads them.
fs::path waveOf(const std::vector<std::int32_t>& samples, int rate, int channels, const std::string& name)
{
    zolftest::Bytes bytes;
    for (const std::int32_t sample : samples) {
        // Takes back the top 16 bits and stores the low byte first, as WAVE files do: 9000 is
        // 0x2328 and is written as 28 23.
        const auto v = static_cast<std::uint16_t>(sample >> 16);
        bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return zolftest::writeTempFile(
        zolftest::buildPlainWave(static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate), 16, bytes),
        name);
}

// Each option of the stream's geometry changes the stream as the command
// line's flag of it does: the same samples give the same bytes.
TEST(LibzolfEncoder, GeometryOptionsWriteWhatTheCommandLineWrites)
{
    const fs::path zolf = zolfCommand();
    // Checked first, so that a command that was not built is not mistaken for a difference in the
    // stream.
    ASSERT_TRUE(fs::exists(zolf)) << zolf << ": the zolf command of this build is not there";
    const struct {
        const char* what;
        int rate;
        int channels;
        // In this field and the three below it, 0 means that neither the flag nor the option is
        // given.
        int framesPerSuperFrame;
        int samplesPerFrame;
        int divisor;
        int baseRate;
    } cases[] = {
        {"a render of stereo", 44100, 2, 3, 200, 3, 0},
        {"mono at its own rate", 192000, 1, 5, 100, 7, 0},
        {"a master", 88200, 2, 2, 300, 0, 44100},
        {"frames alone", 48000, 1, 4, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t frames = 9000;
        const std::vector<std::int32_t> samples = tonesAt(c.rate, c.channels, frames);
        const fs::path input = waveOf(samples, c.rate, c.channels, "geometry-in.wav");
        std::string flags;
        const struct {
            const char* flag;
            int value;
        } chosen[] = {{"--frames", c.framesPerSuperFrame},
                      {"--samples", c.samplesPerFrame},
                      {"--divisor", c.divisor},
                      {"--base-rate", c.baseRate}};
        // A flag with the value 0 is left out, so the command uses its default just where the
        // library is left to its own.
        for (const auto& option : chosen)
            if (option.value != 0)
                flags += std::string(" ") + option.flag + " " + std::to_string(option.value);
        const fs::path written = zolftest::tempPath("geometry-cli.wav");
        // Both sides must code the same samples: the command reads them from the wave file and the
        // encoder below gets them from memory.
        ASSERT_EQ(std::system((quoted(zolf.string()) + " encode -q -f " + quoted(input.string()) + " -o " +
                               quoted(written.string()) + flags)
                                  .c_str()),
                  0)
            << flags;

        zolf_encode_options options = optionsFor(c.baseRate, c.framesPerSuperFrame, c.samplesPerFrame);
        options.domain_position_divisor = c.divisor;
        const zolf_audio_format format = formatOf(c.rate, c.channels, 16, frames);
        MemoryOutput memory;
        zolf_encoder* encoder = zolf_encoder_open_io(&memoryCallbacks, &memory, &format, &options, nullptr);
        ASSERT_NE(encoder, nullptr) << zolf_last_error();
        ASSERT_EQ(zolf_encoder_write_s32(encoder, samples.data(), frames), frames);
        ASSERT_EQ(zolf_encoder_finish(encoder, nullptr), ZOLF_OK) << zolf_last_error();
        EXPECT_TRUE(memory.bytes == bytesOf(written)) << flags;
    }
}

// The fraction of super-frames written: once per super-frame, rising, 1 at
// the last, all from one thread of the encoder's own; set before the first
// frame only.
TEST(LibzolfEncoder, ProgressRisesToOneOnTheEncodersThread)
{
    // Filled on the encoder's thread without a lock. That is sound because the test reads it only
    // after zolf_encoder_finish has joined that thread.
    struct Seen {
        std::vector<double> fractions;
        std::vector<std::thread::id> threads;
    } seen;
    // Captures nothing, so that it converts to the plain function pointer the C interface takes;
    // its state comes through `user`.
    const auto record = [](void* user, double fraction) {
        auto* s = static_cast<Seen*>(user);
        s->fractions.push_back(fraction);
        s->threads.push_back(std::this_thread::get_id());
    };
    const std::vector<std::int32_t> input = tones(testFrames);
    const zolf_audio_format format = formatOf(44100, 2, 16, testFrames);
    // Two frames per super-frame make them short, which gives more than ten progress calls from
    // 30000 frames.
    zolf_encode_options options = optionsFor(0, 2);
    // Asks for several coding threads, so that the check for a single calling thread means
    // something.
    options.threads = 3;
    MemoryOutput memory;
    zolf_encoder* encoder = zolf_encoder_open_io(&memoryCallbacks, &memory, &format, &options, nullptr);
    ASSERT_NE(encoder, nullptr) << zolf_last_error();
    EXPECT_EQ(zolf_encoder_set_progress(encoder, record, &seen), 0);
    // One frame is enough to close the time for setting the callback.
    EXPECT_EQ(zolf_encoder_write_s32(encoder, input.data(), 1), 1);
    // The refused call must leave the first callback in place; had it taken the null, the counts
    // below would not match.
    EXPECT_EQ(zolf_encoder_set_progress(encoder, nullptr, nullptr), -1);
    EXPECT_NE(std::string(zolf_last_error()).find("before the first frame"), std::string::npos) << zolf_last_error();
    for (std::int64_t done = 1; done < testFrames;) {
        const std::int64_t n = std::min<std::int64_t>(testFrames - done, 4000);
        ASSERT_EQ(zolf_encoder_write_s32(encoder, input.data() + 2 * done, n), n);
        done += n;
    }
    zolf_encode_summary summary{};
    ASSERT_EQ(zolf_encoder_finish(encoder, &summary), ZOLF_OK) << zolf_last_error();

    ASSERT_EQ(static_cast<std::int64_t>(seen.fractions.size()), summary.super_frames);
    ASSERT_GT(summary.super_frames, 10);
    // With less_equal the check fails for equal neighbours too, so 0.5 followed by 0.5 is refused:
    // the fractions must rise strictly.
    EXPECT_TRUE(std::is_sorted(seen.fractions.begin(), seen.fractions.end(), std::less_equal<>()));
    EXPECT_GT(seen.fractions.front(), 0.0);
    EXPECT_EQ(seen.fractions.back(), 1.0);
    // As many ids equal the first as there are ids, so a single thread made the calls.
    EXPECT_EQ(std::count(seen.threads.begin(), seen.threads.end(), seen.threads.front()),
              static_cast<std::ptrdiff_t>(seen.threads.size()));
    EXPECT_NE(seen.threads.front(), std::this_thread::get_id());
    EXPECT_EQ(zolf_encoder_set_progress(nullptr, record, &seen), -1);
}

// The sizes the file's chunk headers give, by id; the data chunk's without
// the byte the ZOLF chunk's header, which follows its last sample, overlaps.
std::map<std::string, std::uint32_t> chunkSizes(const std::vector<unsigned char>& file)
{
    std::map<std::string, std::uint32_t> sizes;
    // The first 12 bytes are the RIFF id, the size and the WAVE id; after them come chunks with a
    // 4-byte id and a 4-byte size. The loop ends when no full header is left.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::string id(file.begin() + static_cast<std::ptrdiff_t>(at),
                             file.begin() + static_cast<std::ptrdiff_t>(at + 4));
        // The size is stored with its low byte first.
        const std::uint32_t size = std::uint32_t{file[at + 4]} | std::uint32_t{file[at + 5]} << 8 |
                                   std::uint32_t{file[at + 6]} << 16 | std::uint32_t{file[at + 7]} << 24;
        const bool overlapped = id == "data";
        sizes[id] = overlapped ? size - 1 : size;
        // Other chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        // After the data chunk the step has no padding and is one byte less than its stated size,
        // since the next header begins there.
        at += 8 + (overlapped ? size - 1 : size + (size & 1));
    }
    return sizes;
}

// What the summary says of the stream is what the file holds and what a
// decoder makes of it: the mixer it builds, the data chunk's and FIND's
// sizes, and the rate the items were fitted at (the render's, or the
// master's own).
TEST(LibzolfEncoder, SummaryTellsWhatTheFileHolds)
{
    const struct {
        const char* what;
        int rate;
        int channels;
        int bits;
        bool lossless;
        int baseRate;
        zolf_mixer mixer;
        // The factor from the base rate to the rate the items are fitted at: 44100 * 4 and 22050 *
        // 8 both give 176400 Hz, while the master has its own 88200 / 44100 = 2.
        std::int64_t fitFactor;
    } cases[] = {
        {"stereo as mid and side", 44100, 2, 16, false, 0, ZOLF_MIXER_L_PLUS_R, 4},
        {"lossless stereo as left and right", 48000, 2, 24, true, 0, ZOLF_MIXER_NONE, 4},
        {"8-bit mono", 22050, 1, 8, false, 0, ZOLF_MIXER_NONE, 8},
        {"a master", 88200, 2, 16, false, 44100, ZOLF_MIXER_L_PLUS_R, 2},
        {"mono at its own rate", 192000, 1, 16, false, 0, ZOLF_MIXER_NONE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t frames = 12345;
        const std::vector<std::int32_t> samples = tonesAt(c.rate, c.channels, frames);
        zolf_encode_options options = optionsWith(c.lossless);
        options.base_rate = c.baseRate;
        const zolf_audio_format format = formatOf(c.rate, c.channels, c.bits, frames);
        const fs::path file = zolftest::tempPath("summary.wav");
        zolf_encoder* encoder = zolf_encoder_open(file.c_str(), &format, &options, nullptr);
        ASSERT_NE(encoder, nullptr) << zolf_last_error();
        ASSERT_EQ(zolf_encoder_write_s32(encoder, samples.data(), frames), frames);
        zolf_encode_summary summary{};
        ASSERT_EQ(zolf_encoder_finish(encoder, &summary), ZOLF_OK) << zolf_last_error();

        EXPECT_EQ(summary.mixer, c.mixer);
        EXPECT_EQ(summary.fit_factor, c.fitFactor);
        const std::map<std::string, std::uint32_t> chunks = chunkSizes(bytesOf(file));
        // Checked before the lookups, because at() throws for a chunk that is not there.
        ASSERT_TRUE(chunks.count("data") && chunks.count("FIND"));
        EXPECT_EQ(summary.data_bytes, chunks.at("data"));
        EXPECT_EQ(summary.find_bytes, chunks.at("FIND"));
        EXPECT_EQ(summary.file_bytes, static_cast<std::int64_t>(fs::file_size(file)));

        // The second witness: the summary is compared first with the file's chunks and then with
        // what a decoder says of the same file.
        zolf_decoder* decoder = zolf_decoder_open(file.c_str(), nullptr, nullptr);
        ASSERT_NE(decoder, nullptr) << zolf_last_error();
        zolf_stream_info info{};
        zolf_decoder_info(decoder, &info);
        zolf_decoder_close(decoder);
        EXPECT_EQ(summary.mixer, info.mixer);
        EXPECT_EQ(summary.base_rate, info.base_rate);
        EXPECT_EQ(summary.stream_bits, info.stream_bits);
        EXPECT_EQ(summary.super_frames, info.super_frames);
        EXPECT_EQ(summary.data_bytes, info.super_frames * info.frames_per_super_frame / info.factor *
                                          info.stream_bits / 8);
        // Base rate times factor must give the fitting rate. For a master that is the input's own
        // rate, 44100 * 2 = 88200; otherwise it is the highest rate the decoder offers, such as
        // 48000 * 4 = 192000.
        EXPECT_EQ(summary.base_rate * summary.fit_factor, c.baseRate != 0 ? c.rate : info.base_rate * info.max_factor);
    }
}

TEST(LibzolfEncoder, RefusesOutputsItCannotWrite)
{
    zolf_status status = ZOLF_OK;
    const zolf_audio_format format = formatOf(44100, 2, 16, testFrames);
    // The file is created while the encoder is being opened, so the refusal comes from this call
    // and not from the first write.
    EXPECT_EQ(zolf_encoder_open("/nonexistent-directory/x.wav", &format, nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_WRITE);

    // An output that fails part way: the write or the finish says so.
    MemoryOutput failing;
    // Small enough for the stream to pass it before it is complete, and the open itself still
    // succeeds.
    failing.failAfter = 5000;
    zolf_encoder* encoder = zolf_encoder_open_io(&memoryCallbacks, &failing, &format, nullptr, &status);
    ASSERT_NE(encoder, nullptr);
    const std::vector<std::int32_t> input = tones(testFrames);
    // The coding thread meets the failure at a moment the caller cannot foresee, so which write
    // returns -1, if one does, is left open.
    for (std::int64_t done = 0; done < testFrames; done += 1000)
        if (zolf_encoder_write_s32(encoder, input.data() + 2 * done, 1000) < 0)
            break;
    // The status is the same either way. If the loop broke off, frames are missing too, but the
    // write failure was stored first and the frame count does not replace it.
    EXPECT_EQ(zolf_encoder_finish(encoder, nullptr), ZOLF_ERROR_WRITE);
}

} // namespace
