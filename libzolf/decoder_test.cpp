// The decoding half of the C API against the core's own decoder: the same
// bytes through both open calls, every read format, any seek; and every
// hostile file of the corpus refused or stopped with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"
#include "format/info_tags.h"
#include "zolf/zolf.h"

namespace {

namespace fs = std::filesystem;
using zolftest::Bytes;

// A file read through the callbacks, with counts of the calls.
struct FileIo {
    // The callbacks borrow this handle and do not close it; whoever opened it must, after the last
    // callback.
    std::FILE* file = nullptr;
    int reads = 0;
};

// Returns the bytes read, which may be fewer than asked for near the end and 0 at it. fread
// reports a short count for both end of file and failure, so ferror decides which one becomes -1.
std::int64_t ioRead(void* user, void* buffer, std::int64_t bytes)
{
    auto* io = static_cast<FileIo*>(user);
    ++io->reads;
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(bytes), io->file);
    return std::ferror(io->file) ? -1 : static_cast<std::int64_t>(n);
}

// The offset counts from the start of the file. fseek's own result is passed on: 0 for success,
// anything else for failure.
int ioSeek(void* user, std::int64_t offset)
{
    return std::fseek(static_cast<FileIo*>(user)->file, static_cast<long>(offset), SEEK_SET);
}

// Finds the size by seeking to the end, then restores the position, so that asking for the size
// between two reads does not move the next read.
std::int64_t ioSize(void* user)
{
    std::FILE* file = static_cast<FileIo*>(user)->file;
    const long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return size;
}

// The order is read, seek, size. The object has static lifetime, so its address stays valid for as
// long as a decoder may use it.
constexpr zolf_io fileCallbacks{ioRead, ioSeek, ioSize};

// A decoder opened through one of the two calls, closed with its file.
class Opened {
public:
    // Opens the same file by either route. The path route leaves io.file null, which is how the
    // destructor knows there is nothing of its own to close.
    Opened(const fs::path& file, bool throughIo, const zolf_decode_options& options)
    {
        if (throughIo) {
            io.file = std::fopen(file.string().c_str(), "rb");
            decoder = zolf_decoder_open_io(&fileCallbacks, &io, &options, &openStatus);
        } else {
            decoder = zolf_decoder_open(file.string().c_str(), &options, &openStatus);
        }
    }
    ~Opened()
    {
        // The decoder goes first because it may still hold the callbacks, and they need the file
        // open. After a refused open this passes null, which the call accepts.
        zolf_decoder_close(decoder);
        if (io.file != nullptr)
            std::fclose(io.file);
    }
    // A copy would close the decoder and the file twice, and the decoder holds the address of this
    // object's io.
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    zolf_decoder* decoder = nullptr;
    // Starts as an error, so an open call that never writes the status cannot pass for a success.
    zolf_status openStatus = ZOLF_ERROR_INTERNAL;
    FileIo io;
};

// Zero leaves a choice to the library. The init call comes first so that the options not set here
// hold their defaults.
zolf_decode_options optionsFor(int factor, int bits = 0, int threads = 0)
{
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    options.factor = factor;
    options.output_bits = bits;
    options.threads = threads;
    return options;
}

// Takes and returns a copy, so it can wrap optionsFor inside a table of cases. The factor is kept,
// which lets a case ask for both a factor and a rate.
zolf_decode_options withRate(zolf_decode_options options, int rate)
{
    options.rate = rate;
    return options;
}

// Uses EXPECT because gtest's ASSERT macros can return only from void functions. The info starts
// zeroed, so a failed call yields zeros and not leftover memory.
zolf_stream_info infoOf(const zolf_decoder* decoder)
{
    zolf_stream_info info{};
    EXPECT_EQ(zolf_decoder_info(decoder, &info), 0);
    return info;
}

// Every byte read_pcm delivers, in reads of `frames` frames.
Bytes readAllPcm(zolf_decoder* decoder, std::int64_t frames)
{
    const zolf_stream_info info = infoOf(decoder);
    // One frame holds a sample for each channel: 2 channels of 32 bits make 8 bytes.
    const std::size_t frameBytes = static_cast<std::size_t>(info.channels * info.output_bits / 8);
    Bytes all;
    Bytes block(static_cast<std::size_t>(frames) * frameBytes);
    for (;;) {
        // Zero marks the end and a negative count a failure; both leave the loop, so a failing
        // decoder cannot keep it running.
        const std::int64_t got = zolf_decoder_read_pcm(decoder, block.data(), frames);
        EXPECT_GE(got, 0) << zolf_last_error();
        if (got <= 0)
            break;
        // Only the delivered frames are kept, as the last read is usually short. A stream of 1024
        // frames read in blocks of 777 gives 777, then 247, then 0.
        all.insert(all.end(), block.begin(), block.begin() + got * static_cast<std::int64_t>(frameBytes));
    }
    return all;
}

// Four super-frames of 256 base-rate frames; a recorded length must end
// inside the last.
struct StreamCase {
    std::uint16_t bits;
    std::uint32_t channels;
    std::uint32_t mixingMode;
    // Zero records no length, so all 1024 base-rate frames count. The last super-frame starts at
    // frame 768, so 900 and 1000 both end inside it.
    std::uint64_t recordedFrames;
    // The mixer the stream info should report. The test that runs through streamCases compares it;
    // cases built elsewhere leave it empty.
    zolf_mixer mixer;
};

// Covers the three mixing modes in stereo as well as mono. Mode 2 and mono both report no mixer,
// while modes 0 and 1 in stereo report the sum and the difference.
const StreamCase streamCases[] = {
    {16, 2, 0, 0, ZOLF_MIXER_L_PLUS_R},   {16, 2, 1, 0, ZOLF_MIXER_L_MINUS_R}, {16, 2, 2, 1000, ZOLF_MIXER_NONE},
    {16, 1, 0, 0, ZOLF_MIXER_NONE},       {8, 1, 0, 0, ZOLF_MIXER_NONE},       {8, 2, 2, 0, ZOLF_MIXER_NONE},
    {32, 2, 1, 900, ZOLF_MIXER_L_MINUS_R},
};

fs::path streamFile(const StreamCase& c, const std::string& name)
{
    zolftest::RandomStreamOptions options;
    // The seed comes from the case itself, so each run builds the same stream: 16 bits, 2 channels
    // and mode 1 give 16 * 7 + 2 + 1 = 115.
    options.seed = c.bits * 7 + c.channels + c.mixingMode;
    options.bitsPerSample = c.bits;
    options.channelCount = c.channels;
    options.mixingMode = c.mixingMode;
    options.recordedFrames = c.recordedFrames;
    options.superFrames = 4;
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), name);
}

TEST(LibzolfDecoder, DeliversTheCoresBytesThroughBothOpenCallsAtEveryFactor)
{
    for (const StreamCase& c : streamCases) {
        const fs::path file = streamFile(c, "stream.wav");
        for (int factor : {1, 2, 4, 16}) {
            // The options ask for no width, so this is the expected default: 16-bit streams decode
            // to 32 bits, 8-bit and 32-bit ones to their own width.
            const int outputBits = c.bits == 16 ? 32 : c.bits;
            const Bytes expected = zolftest::decodeAll(file, factor, c.bits, outputBits);
            // Stops here if the reference is empty, since a decoder that delivers nothing would
            // otherwise match it.
            ASSERT_FALSE(expected.empty());
            for (bool throughIo : {false, true}) {
                SCOPED_TRACE(std::to_string(c.bits) + "-bit, " + std::to_string(c.channels) + " channels, mixing " +
                             std::to_string(c.mixingMode) + ", x" + std::to_string(factor) +
                             (throughIo ? ", io" : ", path"));
                Opened opened(file, throughIo, optionsFor(factor));
                ASSERT_NE(opened.decoder, nullptr) << zolf_last_error();
                const zolf_stream_info info = infoOf(opened.decoder);
                EXPECT_EQ(info.factor, factor);
                EXPECT_EQ(info.output_rate, 44100 * factor);
                EXPECT_EQ(info.output_bits, outputBits);
                EXPECT_EQ(info.mixer, c.mixer);
                // info.frames counts frames at the output rate. With 1000 recorded frames, factor
                // 2 and 2 channels of 32 bits, that is 2000 * 2 * 4 = 16000 bytes.
                EXPECT_EQ(static_cast<std::size_t>(info.frames * info.channels * outputBits / 8), expected.size());
                // 777 is odd while a super-frame holds 256 times the factor, so reads keep
                // straddling super-frame boundaries instead of lining up with them.
                EXPECT_EQ(readAllPcm(opened.decoder, 777), expected);
                // Reading up to the end is not an error and must leave the status as it was.
                EXPECT_EQ(zolf_decoder_status(opened.decoder), ZOLF_OK);
            }
        }
    }
}

TEST(LibzolfDecoder, S32AndFloatWidenThePcmSamples)
{
    // (8-bit v, 16-bit v, 32-bit v) -> left-justified: (v - 128) << 24, v << 16, v.
    for (const StreamCase& c : {StreamCase{8, 1, 0, 0, {}}, StreamCase{16, 2, 1, 0, {}}, StreamCase{32, 2, 0, 0, {}}}) {
        const int pcmBits = c.bits;
        const fs::path file = streamFile(c, "widen.wav");
        SCOPED_TRACE(c.bits);
        // One decoder for each read format, because a read moves its decoder's position. All three
        // ask for the stream's own width, so the PCM bytes hold the samples before widening.
        Opened pcm(file, false, optionsFor(2, pcmBits));
        Opened s32(file, false, optionsFor(2, pcmBits));
        Opened f32(file, false, optionsFor(2, pcmBits));
        ASSERT_NE(pcm.decoder, nullptr) << zolf_last_error();
        const Bytes bytes = readAllPcm(pcm.decoder, 4096);
        const zolf_stream_info info = infoOf(s32.decoder);
        const auto samples = static_cast<std::size_t>(info.frames * info.channels);
        std::vector<std::int32_t> wide(samples);
        std::vector<float> floats(samples);
        // A single call must deliver the whole stream, across all its super-frames.
        EXPECT_EQ(zolf_decoder_read_s32(s32.decoder, wide.data(), info.frames), info.frames);
        EXPECT_EQ(zolf_decoder_read_float(f32.decoder, floats.data(), info.frames), info.frames);
        const int width = pcmBits / 8;
        for (std::size_t i = 0; i < samples; ++i) {
            const std::uint8_t* s = bytes.data() + i * static_cast<std::size_t>(width);
            std::int32_t value = 0;
            // Rebuilds each sample from little-endian bytes. 8-bit samples are unsigned around
            // 128, so byte 0 becomes -128 * 2^24 = -2147483648 and byte 128 becomes 0. Multiplying
            // avoids shifting a negative number to the left.
            if (width == 1)
                value = (static_cast<std::int32_t>(s[0]) - 128) * (1 << 24);
            else if (width == 2)
                value = static_cast<std::int16_t>(s[0] | (s[1] << 8)) * (1 << 16);
            else
                value = static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0] | (s[1] << 8) | (s[2] << 16)) |
                                                  (static_cast<std::uint32_t>(s[3]) << 24));
            ASSERT_EQ(wide[i], value) << "sample " << i;
            // The division is done in double and rounded to float once. Full scale is 2^31, so the
            // lowest sample becomes exactly -1.0.
            ASSERT_EQ(floats[i], static_cast<float>(value / 2147483648.0)) << "sample " << i;
        }
    }
}

TEST(LibzolfDecoder, SeeksLandOnTheExactFrameWhateverTheThreads)
{
    const fs::path file = streamFile({16, 2, 1, 1000, {}}, "seek.wav");
    // The reference is one sequential read on a single thread. Each seek below is compared with
    // the slice of it that starts at the same frame.
    Opened whole(file, false, optionsFor(4, 32, 1));
    ASSERT_NE(whole.decoder, nullptr) << zolf_last_error();
    const Bytes all = readAllPcm(whole.decoder, 100000);
    const zolf_stream_info info = infoOf(whole.decoder);
    // The width asked for is 32 bits, so a sample takes 4 bytes and a stereo frame 8.
    const std::int64_t frameBytes = info.channels * 4;
    for (int threads : {1, 3}) {
        for (bool throughIo : {false, true}) {
            Opened opened(file, throughIo, optionsFor(4, 32, threads));
            ASSERT_NE(opened.decoder, nullptr);
            // Backwards, forwards, inside a super-frame, onto a boundary, to the end.
            for (std::int64_t frame : {info.frames - 5, std::int64_t{3}, info.frames_per_super_frame,
                                       info.frames_per_super_frame * 2 - 1, std::int64_t{0}, info.frames}) {
                // At factor 4 the 1000 recorded frames become 4000 and a super-frame holds 1024,
                // so the targets are 3995, 3, 1024, 2047, 0 and 4000.
                SCOPED_TRACE("seek to " + std::to_string(frame) + ", threads " + std::to_string(threads));
                ASSERT_EQ(zolf_decoder_seek(opened.decoder, frame), 0);
                EXPECT_EQ(zolf_decoder_tell(opened.decoder), frame);
                Bytes got(static_cast<std::size_t>(40 * frameBytes));
                const std::int64_t n = zolf_decoder_read_pcm(opened.decoder, got.data(), 40);
                // Near the end fewer than 40 frames remain: 5 after a seek to 3995, and 0 at 4000.
                // From 2047 the read gets all 40 and crosses into the next super-frame after one
                // frame.
                ASSERT_EQ(n, std::min<std::int64_t>(40, info.frames - frame));
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + n * frameBytes, all.begin() + frame * frameBytes));
                EXPECT_EQ(zolf_decoder_tell(opened.decoder), frame + n);
            }
            // The end itself is a valid target, as the loop shows, but one frame past it is not.
            // The refusal also shows in the decoder's status.
            EXPECT_EQ(zolf_decoder_seek(opened.decoder, info.frames + 1), -1);
            EXPECT_EQ(zolf_decoder_status(opened.decoder), ZOLF_ERROR_SEEK);
            EXPECT_EQ(zolf_decoder_seek(opened.decoder, -1), -1);
        }
    }
}

// Four super-frames of 256 hold 1024 base-rate frames, of which 1000 are recorded, so 24 are
// padding. Frames and super-frame length are given at the output rate and double with factor 2,
// while the recorded length, the padding and the duration do not depend on it.
TEST(LibzolfDecoder, ReportsTheRecordedLengthAndItsPadding)
{
    const fs::path file = streamFile({16, 2, 0, 1000, {}}, "length.wav");
    Opened opened(file, false, optionsFor(2));
    ASSERT_NE(opened.decoder, nullptr);
    const zolf_stream_info info = infoOf(opened.decoder);
    EXPECT_EQ(info.recorded_frames, 1000);
    EXPECT_EQ(info.recorded_rate, 44100);
    EXPECT_EQ(info.frames, 2000);
    EXPECT_EQ(info.base_rate, 44100);
    EXPECT_EQ(info.super_frames, 4);
    EXPECT_EQ(info.frames_per_super_frame, 512);
    EXPECT_EQ(info.padding_base_frames, 24);
    EXPECT_DOUBLE_EQ(info.duration_seconds, 1000.0 / 44100);
    EXPECT_GE(info.max_factor, 4);
}

TEST(LibzolfDecoder, TheRateAskedForChoosesTheFactor)
{
    const fs::path file = streamFile({16, 2, 0, 0, {}}, "rate.wav");
    struct Case {
        zolf_decode_options options;
        int factor;
    };
    // With neither a factor nor a rate given, factor 4 gives 176400 Hz, and 8 would give 352800
    // Hz, past the limit. A rate asked for is divided by the stream's 44100 Hz: 705600 gives 16.
    const Case cases[] = {
        {withRate(optionsFor(0), 0), 4}, // the highest rate up to 192 kHz
        {withRate(optionsFor(0), 44100), 1},
        {withRate(optionsFor(0), 88200), 2},
        {withRate(optionsFor(0), 705600), 16}, // above the default's limit when asked for
        {optionsFor(8), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.rate);
        Opened opened(file, false, c.options);
        ASSERT_NE(opened.decoder, nullptr) << zolf_last_error();
        const zolf_stream_info info = infoOf(opened.decoder);
        EXPECT_EQ(info.factor, c.factor);
        EXPECT_EQ(info.output_rate, 44100 * c.factor);
    }
}

TEST(LibzolfDecoder, RefusesWhatItCannotDecodeWithTheReason)
{
    const fs::path stream = streamFile({16, 2, 0, 0, {}}, "refuse.wav");
    const fs::path eightBit = streamFile({8, 1, 0, 0, {}}, "refuse8.wav");
    const fs::path plain = zolftest::writeTempFile(zolftest::buildPlainWave(1, 8000, 16, Bytes(64)), "plain.wav");
    struct Case {
        const char* what;
        fs::path file;
        zolf_decode_options options;
        zolf_status expected;
        // Matched as a part of the message, because the text before it differs: the path for a
        // named file, "stream" for callbacks.
        const char* inMessage;
    };
    const Case cases[] = {
        {"a factor not a power of two", stream, optionsFor(3), ZOLF_ERROR_FACTOR, "factor"},
        {"a negative factor", stream, optionsFor(-2), ZOLF_ERROR_INVALID_ARGUMENT, "factor"},
        {"24-bit output of a 16-bit stream", stream, optionsFor(1, 24), ZOLF_ERROR_OUTPUT_BITS, "output_bits"},
        {"16-bit output of an 8-bit stream", eightBit, optionsFor(1, 16), ZOLF_ERROR_OUTPUT_BITS, "8-bit"},
        {"a plain WAVE file", plain, optionsFor(0), ZOLF_ERROR_NOT_ZOLF, "plain WAVE"},
        {"a rate not a power-of-two multiple", stream, withRate(optionsFor(0), 44000), ZOLF_ERROR_FACTOR,
         "rate 44000 Hz is not a power-of-two multiple of the stream's 44100 Hz; use 44100, 88200, 176400, ..."},
        {"a factor past a WAVE header's rate", stream, optionsFor(1 << 16), ZOLF_ERROR_FACTOR,
         "factor 65536 gives 2890137600 Hz, past 2147483647 Hz"},
        {"a negative rate", stream, withRate(optionsFor(0), -88200), ZOLF_ERROR_INVALID_ARGUMENT, "rate"},
        {"a factor and a rate", stream, withRate(optionsFor(2), 88200), ZOLF_ERROR_INVALID_ARGUMENT,
         "a factor and a rate"},
        {"a missing file", stream.string() + ".missing", optionsFor(0), ZOLF_ERROR_CANNOT_OPEN, "cannot be opened"},
    };
    for (const Case& c : cases) {
        for (bool throughIo : {false, true}) {
            // Through callbacks the caller opens the file, so a missing one never reaches the
            // library as a name it cannot open.
            if (throughIo && c.expected == ZOLF_ERROR_CANNOT_OPEN)
                continue;
            SCOPED_TRACE(std::string(c.what) + (throughIo ? ", io" : ", path"));
            Opened opened(c.file, throughIo, c.options);
            EXPECT_EQ(opened.decoder, nullptr);
            EXPECT_EQ(opened.openStatus, c.expected);
            EXPECT_NE(std::string(zolf_last_error()).find(c.inMessage), std::string::npos) << zolf_last_error();
        }
    }
    // Starts as OK so that the checks below prove each refused call wrote its own status.
    zolf_status status = ZOLF_OK;
    EXPECT_EQ(zolf_decoder_open(nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_INVALID_ARGUMENT);
    // The missing callback is the seek. The set is refused as an argument, so the null user
    // pointer passed with it is never used.
    const zolf_io incomplete{ioRead, nullptr, ioSize};
    EXPECT_EQ(zolf_decoder_open_io(&incomplete, nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, ZOLF_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(zolf_decoder_read_s32(nullptr, nullptr, 1), -1);
    // Closing null must do nothing, as Opened relies on it after a refused open.
    zolf_decoder_close(nullptr);
}

// Walks the numbers 0 to 63 and skips those without a status. A status numbered 64 or higher would
// need a longer loop.
TEST(LibzolfStatus, EveryStatusHasItsOwnReason)
{
    std::map<std::string, int> seen;
    for (int s = 0; s < 64; ++s) {
        const std::string reason = zolf_status_string(static_cast<zolf_status>(s));
        if (reason == "unknown status")
            continue;
        // emplace refuses a reason already in the map, and the message then names both numbers
        // that share it.
        EXPECT_TRUE(seen.emplace(reason, s).second) << s << " and " << seen[reason] << ": " << reason;
    }
    // Adding or removing a status changes this count, so it must be updated along with the list.
    EXPECT_EQ(seen.size(), 36u);
    EXPECT_STREQ(zolf_version_string(), ZOLF_VERSION_STRING);
}

Bytes bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators copy the raw bytes, without skipping the ones that look like white
    // space. The empty braces make the end iterator.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(LibzolfProbe, AgreesFromMemoryAndThroughCallbacks)
{
    const fs::path stream = streamFile({16, 2, 0, 0, {}}, "probe.wav");
    const Bytes bytes = bytesOf(stream);
    EXPECT_EQ(zolf_probe(bytes.data(), bytes.size()), 1);
    // Half of the file is not enough to be recognised, even though its beginning is intact.
    EXPECT_EQ(zolf_probe(bytes.data(), bytes.size() / 2), 0);
    EXPECT_EQ(zolf_probe(nullptr, 100), 0);
    const Bytes plain = zolftest::buildPlainWave(2, 44100, 16, Bytes(400));
    EXPECT_EQ(zolf_probe(plain.data(), plain.size()), 0);
    // No Opened object owns this handle, so the test closes it itself once the probe has returned.
    FileIo io{std::fopen(stream.string().c_str(), "rb")};
    EXPECT_EQ(zolf_probe_io(&fileCallbacks, &io), 1);
    std::fclose(io.file);
}

TEST(LibzolfDecoder, GivesTheStreamsTagsByName)
{
    zolftest::RandomStreamOptions options;
    options.superFrames = 2;
    zolftest::ZolfFileLayout layout = zolftest::randomStream(options);
    // One tag has a name of its own and the other does not, so the decoder should report "title"
    // for the first and the bare identifier "IENG" for the second.
    const std::vector<zolf::Tag> tags = {{*zolf::infoTagIdNamed("title"), "Étude"},
                                         {zolf::chunkId("IENG"), "someone"}};
    const std::vector<std::uint8_t> list = zolf::encodeInfoList(tags);
    // Adds up the super-frame bytes to learn whether they end at an odd position. A total of 1001
    // gets one zero byte before the list, a total of 1000 none.
    std::size_t findBytes = 0;
    for (const zolftest::Bytes& superFrame : layout.superFrames)
        findBytes += superFrame.size();
    layout.trailing.assign(findBytes & 1, 0); // chunks start at even positions
    layout.trailing.insert(layout.trailing.end(), list.begin(), list.end());
    const fs::path file = zolftest::writeTempFile(zolftest::buildZolfFile(layout), "tags.wav");
    for (bool throughIo : {false, true}) {
        Opened opened(file, throughIo, optionsFor(1));
        ASSERT_NE(opened.decoder, nullptr) << zolf_last_error();
        ASSERT_EQ(zolf_decoder_tag_count(opened.decoder), 2);
        const char* name = nullptr;
        EXPECT_STREQ(zolf_decoder_tag(opened.decoder, 0, &name), "Étude");
        EXPECT_STREQ(name, "title");
        EXPECT_STREQ(zolf_decoder_tag(opened.decoder, 1, &name), "someone");
        EXPECT_STREQ(name, "IENG");
        // Indexes run from 0 to the count less one, so the count itself gives null.
        EXPECT_EQ(zolf_decoder_tag(opened.decoder, 2, &name), nullptr);
    }
    // A null decoder gives -1, which keeps it apart from a stream with no tags.
    EXPECT_EQ(zolf_decoder_tag_count(nullptr), -1);
}

} // namespace
