// zolf_file_*: what a file holds, whatever it is, as zolf info tells it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "format/info_tags.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"
#include "zolf/zolf.h"

namespace {

namespace fs = std::filesystem;
using zolftest::Bytes;

// Three super-frames of 256 base-rate frames, 44.1 kHz, 16 bits, L+R.
zolftest::RandomStreamOptions streamOptions()
{
    // expectFacts calls this again for the frame sizes it expects, so a case that changed
    // framesPerSuperFrame or samplesPerFrame would fail there.
    zolftest::RandomStreamOptions options;
    options.seed = 5;
    return options;
}

// Builds the usual stream with two places to alter it: `change` edits the options before the
// layout is generated, `bend` edits the finished layout just before it becomes bytes. Use `bend`
// for a value that must reach the file as it stands, such as a zero divisor.
Bytes stream(const std::function<void(zolftest::RandomStreamOptions&)>& change = {},
             const std::function<void(zolftest::ZolfFileLayout&)>& bend = {})
{
    zolftest::RandomStreamOptions options = streamOptions();
    // A default argument leaves the std::function empty, and calling an empty one throws, so each
    // is tested first.
    if (change)
        change(options);
    zolftest::ZolfFileLayout layout = zolftest::randomStream(options);
    if (bend)
        bend(layout);
    return zolftest::buildZolfFile(layout);
}

// Takes the bytes by value, so the caller's copy stays whole: cases() cuts `plain` twice and also
// uses it uncut.
Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// The order matters: GivesTheStreamsTagsByName expects the title at index 0 and the artist at
// index 1.
const std::vector<zolf::Tag> tags = {{*zolf::infoTagIdNamed("title"), "Étude"},
                                     {*zolf::infoTagIdNamed("artist"), "The ZOLF authors"}};

// What a case's file is expected to hold; fields of a ZOLF stream only are
// checked for one.
struct Expected {
    // The defaults describe what stream() builds when nothing is altered, so a case names only
    // what differs. Designated initializers must follow the order of declaration, so moving a
    // field here can stop cases() from compiling.
    int isRiffWave = 1;
    int isZolf = 1;
    const char* reason = "";
    int hasDataChunk = 1;
    std::int64_t dataBytes = 1537; // 768 frames of 2 bytes, and the byte the ZOLF header overlaps
    std::int64_t dataBytesHeld = 1537;
    int mixer = ZOLF_MIXER_L_PLUS_R;
    int mixingIgnored = 0;
    std::int64_t baseFrames = 768;
    std::int64_t paddingBaseFrames = 0;
    std::int64_t undecodedBaseFrames = 0;
    std::int64_t recordedFrames = 0;
    int recordedLengthIgnored = 0;
    double durationSeconds = 768.0 / 44100;
    std::uint32_t factors = 0x7; // 1, 2 and 4: up to 176.4 kHz
    zolf_status decoderStatus = ZOLF_OK;
    int tagCount = 0;
};

struct Case {
    const char* name;
    Bytes bytes;
    Expected expected;
};

// The expected numbers start from 3 x 256 = 768 base frames. A recorded length of 2000 exceeds
// that, so it is ignored and all 768 frames still count. A hundred extra anchors add 200 bytes,
// 1537 + 200 = 1737, and being fewer than the 256 frames of a super-frame they stay undecoded.
// With a zero divisor the facts are still filled in, and only the factors and the decoder status
// change.
std::vector<Case> cases()
{
    const Bytes plain = zolftest::buildPlainWave(2, 48000, 16, Bytes(400, 7));
    // The samples start 44 bytes into the file. Keeping 44 + 1000 bytes therefore leaves 1000 of
    // the 1537 announced, and keeping 36 ends the file just before the 8-byte header of the data
    // chunk, so the walk finds none.
    return {
        {"a ZOLF stream", stream(), {}},
        {"a plain WAVE file", plain,
         {.isZolf = 0,
          .reason = "its data chunk runs to the end of the file: there is no ZOLF extension",
          .dataBytes = 400,
          .dataBytesHeld = 400}},
        {"a plain WAVE file cut short", cut(plain, plain.size() - 100),
         {.isZolf = 0,
          .reason = "its data chunk announces 400 bytes, but the file holds 300 of them: the file is cut short",
          .dataBytes = 400,
          .dataBytesHeld = 300}},
        {"a ZOLF stream cut inside its data chunk", cut(stream(), 44 + 1000),
         {.isZolf = 0,
          .reason = "its data chunk announces 1537 bytes, but the file holds 1000 of them: the file is cut short",
          .dataBytesHeld = 1000}},
        {"a WAVE file without a data chunk", cut(plain, 36),
         {.isZolf = 0, .reason = "the chunk walk finds no data chunk", .hasDataChunk = 0, .dataBytes = 0,
          .dataBytesHeld = 0}},
        {"not a RIFF file", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'W', 'A', 'V', 'E'},
         {.isRiffWave = 0, .isZolf = 0, .reason = "it does not begin with RIFF ... WAVE", .hasDataChunk = 0,
          .dataBytes = 0, .dataBytesHeld = 0}},
        {"an empty file", Bytes{},
         {.isRiffWave = 0, .isZolf = 0, .reason = "it does not begin with RIFF ... WAVE", .hasDataChunk = 0,
          .dataBytes = 0, .dataBytesHeld = 0}},
        {"a stream no decoder can be built for",
         stream({}, [](zolftest::ZolfFileLayout& l) { l.domainPositionDivisor = 0; }),
         {.factors = 0, .decoderStatus = ZOLF_ERROR_ZERO_DOMAIN_POSITION_DIVISOR}},
        {"a stream with tags and a recorded length",
         stream([](zolftest::RandomStreamOptions& o) {
             // 700 frames are played and the other 68 of the 768 decoded count as padding.
             o.recordedFrames = 700;
             o.lastChunk = zolf::encodeInfoList(tags);
         }),
         {.baseFrames = 700, .paddingBaseFrames = 68, .recordedFrames = 700, .durationSeconds = 700.0 / 44100,
          .tagCount = 2}},
        {"a length that does not fit the stream",
         stream([](zolftest::RandomStreamOptions& o) { o.recordedFrames = 2000; }),
         {.recordedLengthIgnored = 1}},
        {"data frames after the last whole super-frame",
         stream({}, [](zolftest::ZolfFileLayout& l) { l.anchors.resize(l.anchors.size() + 100); }),
         {.dataBytes = 1737, .dataBytesHeld = 1737, .undecodedBaseFrames = 100}},
        {"one channel with a mixing mode",
         stream([](zolftest::RandomStreamOptions& o) { o.channelCount = 1; }),
         {.mixer = ZOLF_MIXER_NONE, .mixingIgnored = 1}},
    };
}

// Passed as `user` to the callbacks below. It does not own the file: the test opens and closes it.
struct FileIo {
    std::FILE* file = nullptr;
};

std::int64_t ioRead(void* user, void* buffer, std::int64_t bytes)
{
    // With an item size of 1, fread returns a count of bytes, short at the end of the file and 0
    // past it, which is what zolf_io asks of read.
    return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(bytes), static_cast<FileIo*>(user)->file));
}

int ioSeek(void* user, std::int64_t offset)
{
    // fseek returns 0 on success, the same convention as zolf_io. The cast to long is enough for
    // the small files written here.
    return std::fseek(static_cast<FileIo*>(user)->file, static_cast<long>(offset), SEEK_SET);
}

// Leaves the position at the end of the file. That does no harm because the reader seeks before it
// reads.
std::int64_t ioSize(void* user)
{
    std::FILE* file = static_cast<FileIo*>(user)->file;
    std::fseek(file, 0, SEEK_END);
    return std::ftell(file);
}

// Filled by position, so the order must match the members of zolf_io: read, seek, size.
constexpr zolf_io fileCallbacks{ioRead, ioSeek, ioSize};

// Returns void so that ASSERT can be used. A failed ASSERT leaves only this function, and the
// caller then goes on to close the file, even a null one.
void expectFacts(zolf_file* file, const Expected& e)
{
    ASSERT_NE(file, nullptr) << zolf_last_error();
    zolf_file_facts f{};
    ASSERT_EQ(zolf_file_get_facts(file, &f), 0);
    EXPECT_EQ(f.is_riff_wave, e.isRiffWave);
    EXPECT_EQ(f.is_zolf, e.isZolf);
    EXPECT_STREQ(zolf_file_not_zolf_reason(file), e.reason);
    EXPECT_EQ(f.has_data_chunk, e.hasDataChunk);
    EXPECT_EQ(f.data_bytes, e.dataBytes);
    EXPECT_EQ(f.data_bytes_held, e.dataBytesHeld);
    EXPECT_EQ(zolf_file_tag_count(file), e.tagCount);
    // For a file that is not a stream the checks end here, so such a case may leave the stream
    // fields of Expected at their defaults.
    if (e.isZolf == 0) {
        EXPECT_EQ(f.factors, 0u);
        EXPECT_EQ(f.decoder_status, ZOLF_ERROR_NOT_ZOLF);
        return;
    }
    // These are the unaltered options, not those of the case.
    const zolftest::RandomStreamOptions options = streamOptions();
    EXPECT_EQ(f.format_tag, 1);
    EXPECT_EQ(f.channels, 1); // the data chunk holds channel 0
    EXPECT_EQ(f.sample_rate, 44100);
    // 44100 frames a second x 2 bytes a frame.
    EXPECT_EQ(f.byte_rate, 88200);
    EXPECT_EQ(f.block_align, 2);
    EXPECT_EQ(f.bits_per_sample, 16);
    // Words 1 and 2 are framesPerSuperFrame and samplesPerFrame; their product is the 256 base
    // frames per super-frame checked below.
    EXPECT_EQ(f.words[1], options.framesPerSuperFrame);
    EXPECT_EQ(f.words[2], options.samplesPerFrame);
    EXPECT_EQ(f.mixer, e.mixer);
    EXPECT_EQ(f.mixing_ignored, e.mixingIgnored);
    EXPECT_EQ(f.super_frames, 3);
    EXPECT_EQ(f.base_frames_per_super_frame, 256);
    EXPECT_EQ(f.base_frames, e.baseFrames);
    EXPECT_EQ(f.padding_base_frames, e.paddingBaseFrames);
    EXPECT_EQ(f.undecoded_base_frames, e.undecodedBaseFrames);
    EXPECT_EQ(f.recorded_frames, e.recordedFrames);
    // The streams here record their length at their own rate, so the rate is 44100 when there is a
    // length and 0 when there is none.
    EXPECT_EQ(f.recorded_rate, e.recordedFrames != 0 ? 44100 : 0);
    EXPECT_EQ(f.recorded_length_ignored, e.recordedLengthIgnored);
    EXPECT_DOUBLE_EQ(f.duration_seconds, e.durationSeconds);
    EXPECT_EQ(f.factors, e.factors);
    EXPECT_EQ(f.decoder_status, e.decoderStatus);
}

// Each case is opened by path and through callbacks, and both ways must give the same facts.
TEST(LibzolfFile, TellsWhatEveryKindOfFileHolds)
{
    for (const Case& c : cases()) {
        const fs::path path = zolftest::writeTempFile(c.bytes, "file.wav");
        for (const bool throughIo : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (throughIo ? ", io" : ", path"));
            // Starts as an error, so ZOLF_OK below shows that the open call set it.
            zolf_status status = ZOLF_ERROR_INTERNAL;
            FileIo io;
            zolf_file* file = nullptr;
            if (throughIo) {
                io.file = std::fopen(path.string().c_str(), "rb");
                file = zolf_file_open_io(&fileCallbacks, &io, &status);
                std::fclose(io.file); // nothing is read after the open
            } else {
                file = zolf_file_open(path.string().c_str(), &status);
            }
            // Even the empty file and the one that is not RIFF must open: what they lack is told
            // by the facts, not by the status.
            EXPECT_EQ(status, ZOLF_OK);
            expectFacts(file, c.expected);
            zolf_file_close(file);
        }
    }
}

TEST(LibzolfFile, GivesTheStreamsTagsByName)
{
    const fs::path path = zolftest::writeTempFile(
        stream([](zolftest::RandomStreamOptions& o) { o.lastChunk = zolf::encodeInfoList(tags); }), "tags.wav");
    // Once the status is not wanted, its pointer may be null.
    zolf_file* file = zolf_file_open(path.string().c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    const char* name = nullptr;
    EXPECT_STREQ(zolf_file_tag(file, 0, &name), "Étude");
    EXPECT_STREQ(name, "title");
    EXPECT_STREQ(zolf_file_tag(file, 1, &name), "The ZOLF authors");
    EXPECT_STREQ(name, "artist");
    // Index 2 is one past the last tag. The next call also passes a null `name`, which is allowed.
    EXPECT_EQ(zolf_file_tag(file, 2, &name), nullptr);
    EXPECT_EQ(zolf_file_tag(file, -1, nullptr), nullptr);
    zolf_file_close(file);
}

TEST(LibzolfFile, AFileThatCannotBeReadIsNotOpened)
{
    const fs::path directory = zolftest::tempPath("directory.wav");
    // Gives the directory a .wav name, so only its kind can cause the refusal. It is no error if
    // the directory is left from an earlier run.
    fs::create_directories(directory);
    const fs::path missing = zolftest::tempPath("missing.wav");
    struct Case {
        const char* name;
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {"a missing file", missing, "no such file"},
        {"a directory", directory, "is a directory, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as ZOLF_OK, so the expected error must come from the call.
        zolf_status status = ZOLF_OK;
        EXPECT_EQ(zolf_file_open(c.path.string().c_str(), &status), nullptr);
        EXPECT_EQ(status, ZOLF_ERROR_CANNOT_OPEN);
        // The message belongs to the library and lasts only until this thread's next call into it,
        // so it is read straight after the failed open.
        EXPECT_EQ(std::string(zolf_last_error()), c.path.string() + ": " + c.reason);
    }
    zolf_status status = ZOLF_OK;
    EXPECT_EQ(zolf_file_open(nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_INVALID_ARGUMENT);
    // One missing callback is enough for the open to be refused as a bad argument, before it is a
    // question of reading.
    const zolf_io incomplete{ioRead, nullptr, ioSize};
    EXPECT_EQ(zolf_file_open_io(&incomplete, nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_INVALID_ARGUMENT);

    // All three callbacks are present and the size is plausible, so the open gets past its
    // argument check and fails on the first read. A read error must give ZOLF_ERROR_CANNOT_OPEN
    // and not a file reported as no ZOLF stream.
    const zolf_io failing{[](void*, void*, std::int64_t) -> std::int64_t { return -1; },
                          [](void*, std::int64_t) { return 0; }, [](void*) -> std::int64_t { return 100; }};
    EXPECT_EQ(zolf_file_open_io(&failing, nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_CANNOT_OPEN);

    // Calls on a null file have fixed results. The tag count is -1, which keeps it apart from the
    // 0 of a file without tags.
    zolf_file_facts facts{};
    EXPECT_EQ(zolf_file_get_facts(nullptr, &facts), -1);
    EXPECT_STREQ(zolf_file_not_zolf_reason(nullptr), "");
    EXPECT_EQ(zolf_file_tag_count(nullptr), -1);
    zolf_file_close(nullptr);
}

// These names are part of the JSON output, where the words are keys and the mixer is a value, so a
// changed name changes what readers of that output see.
TEST(LibzolfNames, NameEveryWordAndMixer)
{
    const char* const words[] = {"word0", "framesPerSuperFrame", "samplesPerFrame", "word3",
                                 "domainPositionDivisor", "channelCount", "mixingMode", "word7"};
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(zolf_word_name(i), words[i]) << i;
    // -1 and 8 lie just outside the eight words, as 3 and -1 lie just outside the mixers below.
    EXPECT_EQ(zolf_word_name(-1), nullptr);
    EXPECT_EQ(zolf_word_name(8), nullptr);
    EXPECT_STREQ(zolf_mixer_name(ZOLF_MIXER_NONE), "NoneMixingChannels");
    EXPECT_STREQ(zolf_mixer_name(ZOLF_MIXER_L_PLUS_R), "LplusRMixingChannels");
    EXPECT_STREQ(zolf_mixer_name(ZOLF_MIXER_L_MINUS_R), "LminusRMixingChannels");
    EXPECT_EQ(zolf_mixer_name(3), nullptr);
    EXPECT_EQ(zolf_mixer_name(-1), nullptr);
}

} // namespace

namespace {

// Names are UTF-8 on every system, Windows too, where a narrow name would
// otherwise be read in the ANSI code page.
TEST(LibzolfFile, OpensANameOutsideAsciiGivenInUtf8)
{
    const std::u8string name = u8"Étude ♪ 音.wav";
    // A path built from a u8string is read as UTF-8 whatever the system's code page.
    const fs::path path = zolftest::tempPath("utf8") / fs::path(name);
    // The stream below creates the file but not its directory.
    fs::create_directories(path.parent_path());
    const Bytes bytes = stream();
    // Opening by fs::path keeps the native name, so the file gets the right name without help from
    // the library under test. The temporary stream is destroyed at the end of this statement,
    // which flushes and closes the file before it is opened below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // Copies the bytes into a std::string while the temporary from u8string() still lives; a bare
    // pointer would dangle after this statement.
    const std::string utf8 = reinterpret_cast<const char*>(path.u8string().c_str());

    zolf_status status = ZOLF_ERROR_INTERNAL;
    zolf_file* file = zolf_file_open(utf8.c_str(), &status);
    EXPECT_EQ(status, ZOLF_OK) << zolf_last_error();
    zolf_file_close(file);
    // The decoder opens names through its own entry point, so it is checked apart from
    // zolf_file_open.
    zolf_decoder* decoder = zolf_decoder_open(utf8.c_str(), nullptr, &status);
    EXPECT_EQ(status, ZOLF_OK) << zolf_last_error();
    zolf_decoder_close(decoder);
}

} // namespace
