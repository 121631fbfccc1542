// The handle operations through which a player opens, times, reads, seeks
// and closes a decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/decoder_handle.h"
#include "stream/stream_description.h"
#include "stream/stream_parser.h"
#include "stream/zolf_over_wave.h"
#include "tests/support/long_stream.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using namespace zolftest;
using zolf::OpenFault;

// A stand-in decoder: reports a fixed length, counts its destruction and
// can fail inside read.
class FakeReader final : public IReader {
public:
    // The counter behind `destroyed` belongs to the caller and must outlive the reader, as the
    // destructor writes to it. Without one, destruction goes uncounted.
    explicit FakeReader(std::int64_t totalSamples, int* destroyed = nullptr, bool throwing = false)
        : totalSamples(totalSamples), destroyed(destroyed), throwing(throwing)
    {
    }
    // closeDecoder deletes through an IReader pointer, so the count rises only if the interface's
    // destructor is virtual and reaches this one.
    ~FakeReader() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }
    // Claims the full count without touching the buffer, so a test must not look at the bytes
    // after a read from this class.
    std::int32_t read(std::uint8_t*, std::int32_t count) override
    {
        // The exception has to be stopped by the catch-all in readDecoder, which is noexcept: one
        // that got past it would end the process.
        if (throwing)
            throw std::out_of_range("invalid vector<T> subscript");
        return count;
    }
    std::int64_t getTotalSamples() override { return totalSamples; }
    std::int64_t seek(std::int64_t position) override { return position; }
    ZOLFover::DecodeFault getLastFault() const override { return ZOLFover::DecodeFault::none; }

private:
    // Kept in 64 bits so that the length cases can go beyond 2^31 samples without a file of that
    // size.
    std::int64_t totalSamples;
    int* destroyed;
    bool throwing;
};

// One channel, one frame of four one-sample flat blocks: the output is the
// four anchors themselves.
ZolfFileLayout fourSampleLayout(std::uint16_t bitsPerSample, std::vector<std::int32_t> anchors)
{
    // Callers may change the returned layout before building it, and may pass more than four
    // anchors when they add super-frames: each super-frame uses up four.
    ZolfFileLayout fixture;
    fixture.bitsPerSample = bitsPerSample;
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 4;
    // The list arrives by value, so moving it empties just this copy. The width cases pass a list
    // here and compare the output with the same list afterwards.
    fixture.anchors = std::move(anchors);
    // The argument of flatBlock is a power of two: 0 gives a block of one sample, 2 gives one of
    // four. The four blocks must add up to samplesPerFrame.
    fixture.superFrames = {packSuperFrame({{flatBlock(0), flatBlock(0), flatBlock(0), flatBlock(0)}}, bitsPerSample)};
    return fixture;
}

// Writes the values in the order given, so for two channels the caller lists them interleaved:
// left, right, left, right.
Bytes pcm(const std::vector<std::int32_t>& values, unsigned bytesPerSample)
{
    // appendSample takes a width in bits, hence the factor of 8 on the byte count.
    Bytes out;
    for (std::int32_t v : values)
        appendSample(out, v, 8 * bytesPerSample);
    return out;
}

TEST(OpenDecoder, ChoosesTheReaderFromTheSampleWidths)
{
    // Each list holds both ends of its width's range, so a wrong sign or a clipped value shows.
    // The 8-bit samples are unsigned, 0 to 255; the wider ones are signed.
    const std::vector<std::int32_t> anchors8 = {0, 128, 200, 255};
    const std::vector<std::int32_t> anchors16 = {-32768, -1, 1, 32767};
    const std::vector<std::int32_t> anchors32 = {INT32_MIN, -1, 1, INT32_MAX};
    // The 16-bit anchors times 65536: -32768 becomes INT32_MIN exactly, while 32767 becomes
    // 2147418112, which is below INT32_MAX because the low 16 bits stay zero.
    const std::vector<std::int32_t> anchors16as32 = {INT32_MIN, -65536, 65536, 32767 * 65536};
    struct WidthCase {
        int bitsPerSample;
        int outputBits;
        unsigned outputBytes;
        const std::vector<std::int32_t>* anchors;
        const std::vector<std::int32_t>* output;
    };
    // The requested width matters only for 16-bit streams.
    const WidthCase cases[] = {
        {8, 8, 1, &anchors8, &anchors8},        {8, 16, 1, &anchors8, &anchors8},
        {8, 24, 1, &anchors8, &anchors8},       {8, 32, 1, &anchors8, &anchors8},
        {16, 32, 4, &anchors16, &anchors16as32}, {16, 16, 2, &anchors16, &anchors16},
        {16, 24, 2, &anchors16, &anchors16},    {16, 8, 2, &anchors16, &anchors16},
        {16, 0, 2, &anchors16, &anchors16},     {32, 32, 4, &anchors32, &anchors32},
        {32, 16, 4, &anchors32, &anchors32},    {32, 8, 4, &anchors32, &anchors32},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitsPerSample) + " bits as " + std::to_string(c.outputBits));
        // Both widths go into the name, giving each case a file of its own.
        const auto path = writeTempFile(
            buildZolfFile(fourSampleLayout(static_cast<std::uint16_t>(c.bitsPerSample), *c.anchors)),
            "width" + std::to_string(c.bitsPerSample) + "_" + std::to_string(c.outputBits) + ".wav");
        IReader* handle = nullptr;
        EXPECT_EQ(openDecoder(path, 1, c.bitsPerSample, c.outputBits, &handle), 0);
        ASSERT_NE(handle, nullptr);

        // The largest super-frame here is four samples of 4 bytes, 16 in all, so asking for 64
        // makes the returned count reveal the output width. The filler 0xCC occurs in none of the
        // expected outputs and would expose bytes that were counted but not written.
        Bytes buffer(64, 0xCC);
        const int got = readDecoder(buffer.data(), 64, handle);
        // This must stop the test on a mismatch: a result of -1 cast to std::size_t in the resize
        // below would ask for an enormous buffer.
        ASSERT_EQ(got, static_cast<int>(4 * c.outputBytes));
        buffer.resize(static_cast<std::size_t>(got));
        EXPECT_EQ(buffer, pcm(*c.output, c.outputBytes));
        // The stream holds a single super-frame, so the second read meets the end, which is
        // reported as -1 and not as 0 bytes.
        EXPECT_EQ(readDecoder(buffer.data(), 64, handle), -1);
        closeDecoder(handle);
    }
}

// A 24-bit stream: its 8 sample bytes are left as zeros by the ZOLF header's
// placement, 24 bytes after the data header (dataSize 25).
Bytes twentyFourBitStream()
{
    ZolfFileLayout fixture;
    fixture.bitsPerSample = 24;
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 8;
    fixture.dataSize = 25;
    fixture.zolfHeaderDelay = 24;
    // One block of 2^3 = 8 samples fills the frame, in agreement with samplesPerFrame.
    fixture.superFrames = {packSuperFrame({{flatBlock(3)}}, 24)};
    return buildZolfFile(fixture);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
Bytes withWords(void (*change)(ZolfFileLayout&))
{
    ZolfFileLayout fixture = fourSampleLayout(16, {1, 2, 3, 4});
    // The change comes after the super-frame was packed for four samples. Header and coded data
    // may then disagree, and the refusal has to come from the header words alone.
    change(fixture);
    return buildZolfFile(fixture);
}

// Each case is opened twice: through openDecoder, which must leave the handle untouched and gives
// no reason, and through openStreamDecoder, which names the fault.
TEST(OpenDecoder, RefusesWhatItCannotDecodeAndLeavesTheHandleAlone)
{
    struct RefusalCase {
        const char* name;
        Bytes bytes; // empty: no such file
        int upsampleFactor;
        int bitsPerSample;
        int outputBits;
        OpenFault fault;
    };
    const Bytes good = buildZolfFile(fourSampleLayout(16, {1, 2, 3, 4}));
    // The sizes sit at the edge of a limit. In the case of super-frame doubles, 2^29 samples still
    // fit 32 bits as a count, but at 8 bytes each they take 2^32 bytes.
    const RefusalCase cases[] = {
        {"no such file", {}, 1, 16, 16, OpenFault::cannotOpenFile},
        {"plain wave", buildPlainWave(1, 44100, 16, Bytes(16, 1)), 1, 16, 16, OpenFault::notZolfStream},
        {"24-bit stream", twentyFourBitStream(), 1, 24, 32, OpenFault::unsupportedSampleWidth},
        {"16-bit stream asked as 24", good, 1, 24, 16, OpenFault::unsupportedSampleWidth},
        {"width 0", good, 1, 0, 16, OpenFault::unsupportedSampleWidth},
        {"width 64", good, 1, 64, 32, OpenFault::unsupportedSampleWidth},
        {"block align 0", withWords([](ZolfFileLayout& s) { s.blockAlign = 0; }), 1, 16, 16,
         OpenFault::zeroBlockAlign},
        {"no frames per super-frame", withWords([](ZolfFileLayout& s) { s.framesPerSuperFrame = 0; }), 1, 16, 16,
         OpenFault::zeroFramesPerSuperFrame},
        {"no samples per frame", withWords([](ZolfFileLayout& s) { s.samplesPerFrame = 0; }), 1, 16, 16,
         OpenFault::zeroSamplesPerFrame},
        {"upsample factor 0", good, 0, 16, 16, OpenFault::zeroUpsampleFactor},
        {"negative upsample factor", good, -2, 16, 16, OpenFault::zeroUpsampleFactor},
        {"no channels", withWords([](ZolfFileLayout& s) { s.channelCount = 0; }), 1, 16, 16,
         OpenFault::zeroChannelCount},
        {"domain position divisor 0", withWords([](ZolfFileLayout& s) { s.domainPositionDivisor = 0; }), 1, 16, 16,
         OpenFault::zeroDomainPositionDivisor},
        {"F x N beyond 32 bits", withWords([](ZolfFileLayout& s) {
             // 2^16 times 2^16 is 2^32, which would wrap to 0 in 32-bit arithmetic and look like a
             // tiny geometry.
             s.framesPerSuperFrame = 0x10000;
             s.samplesPerFrame = 0x10000;
         }),
         1, 16, 16, OpenFault::geometryTooLarge},
        {"super-frame doubles beyond 32 bits", withWords([](ZolfFileLayout& s) { s.samplesPerFrame = 1u << 29; }), 1,
         16, 16, OpenFault::geometryTooLarge},
        {"PCM bytes beyond 2^31", withWords([](ZolfFileLayout& s) {
             // 2^24 samples at factor 16 are 2^28 per channel; two channels of 4-byte output make
             // 2^31 bytes, one more than an int can count.
             s.samplesPerFrame = 1u << 24;
             s.channelCount = 2;
         }),
         16, 16, 32, OpenFault::geometryTooLarge},
        {"storage beyond the limit", withWords([](ZolfFileLayout& s) {
             // 2^20 samples at factor 64 are 2^26, or 2^27 bytes of 16-bit PCM. That is well
             // inside an int, so this case rests on the total storage passing maxDecoderBytes,
             // 2^30.
             s.framesPerSuperFrame = 1024;
             s.samplesPerFrame = 1024;
         }),
         64, 16, 16, OpenFault::geometryTooLarge},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The default path must lead nowhere, so a file of that name left behind is removed first.
        // Cases with bytes replace the path below.
        std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "OpenDecoder.no-such-file.wav";
        std::filesystem::remove(path);
        if (!c.bytes.empty())
            path = writeTempFile(c.bytes, "refused.wav");

        // A handle that is not null beforehand tells "left as it was" from "set to null". The
        // sentinel lives on the stack and must not be given to closeDecoder.
        FakeReader sentinel(0);
        IReader* handle = &sentinel;
        EXPECT_EQ(openDecoder(path, c.upsampleFactor, c.bitsPerSample, c.outputBits, &handle), 0);
        EXPECT_EQ(handle, &sentinel);

        const zolf::OpenedDecoder opened =
            zolf::openStreamDecoder(path, c.upsampleFactor, c.bitsPerSample, c.outputBits);
        EXPECT_EQ(opened.fault, c.fault) << zolf::describeOpenFault(opened.fault);
        EXPECT_EQ(opened.reader, nullptr);
    }
}

TEST(OpenDecoder, DirectoryIsNotOpened)
{
    const auto directory = std::filesystem::path(testing::TempDir()) / "OpenDecoder.a-directory.wav";
    // Succeeds as well when the directory remains from an earlier run.
    std::filesystem::create_directories(directory);
    FakeReader sentinel(0);
    IReader* handle = &sentinel;
    openDecoder(directory, 1, 16, 16, &handle);
    EXPECT_EQ(handle, &sentinel);
    EXPECT_EQ(zolf::openStreamDecoder(directory, 1, 16, 16).fault, OpenFault::cannotOpenFile);
    // With no place to store a handle, openDecoder returns before it opens anything.
    EXPECT_EQ(openDecoder(directory, 1, 16, 16, nullptr), 0);
}

// The file is parsed again: what was probed before may have changed.
TEST(OpenDecoder, ParsesTheFileAfresh)
{
    const Bytes zolfStream = buildZolfFile(fourSampleLayout(16, {1, 2, 3, 4}));
    const Bytes plain = buildPlainWave(1, 44100, 16, Bytes(16, 1));
    {
        const auto path = writeTempFile(zolfStream, "changing.wav");
        StreamDescription d = probeStream(path);
        ASSERT_EQ(d.isZolf, 1);
        // Relies on the same name leading to the same path: the description still says ZOLF while
        // the file is now a plain wave.
        writeTempFile(plain, "changing.wav");
        d.openDecoder(path, 1, d.bitsPerSample, 16, &d.handle);
        // openDecoder does not write the handle on a refusal, so null here is the value it had
        // after the probe.
        EXPECT_EQ(d.handle, nullptr);
    }
    const auto path = writeTempFile(plain, "becoming.wav");
    StreamDescription d = probeStream(path);
    ASSERT_EQ(d.isZolf, 0);
    writeTempFile(zolfStream, "becoming.wav");
    // The slots can be called even though the probe found no ZOLF stream, and the opening depends
    // on what the file holds now, not on isZolf.
    d.openDecoder(path, 1, 16, 16, &d.handle);
    ASSERT_NE(d.handle, nullptr);
    d.closeDecoder(d.handle);
}

TEST(OpenDecoder, MixingModeGivesTheMixingSelector)
{
    struct MixingCase {
        std::uint32_t mixingMode;
        std::int32_t selector;
    };
    // Modes 0, 1 and 2 map to selectors 1, 2 and 0. Larger modes, up to the highest 32-bit value,
    // fall back to the selector of mode 0.
    const MixingCase cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 1}, {7, 1}, {0xFFFFFFFF, 1}};
    for (const MixingCase& c : cases) {
        SCOPED_TRACE(c.mixingMode);
        StreamHeader header;
        // The words are told apart by position, so the expected ones differ from each other, and
        // 0xA0, 0xA3 and 0xA7 match no expected parameter: a word taken from the wrong place would
        // show. The factor and the sample width come from the arguments instead.
        header.zolfWords = {0xA0, 3, 64, 0xA3, 41, 2, c.mixingMode, 0xA7};
        const ZOLFover::DecoderParameters p = zolf::decoderParametersFor(header, 4, 16);
        EXPECT_EQ(p.mixingSelector, c.selector);
        EXPECT_EQ(p.framesPerSuperFrame, 3u);
        EXPECT_EQ(p.samplesPerFrame, 64u);
        EXPECT_EQ(p.bitsPerSample, 16u);
        EXPECT_EQ(p.upsampleFactor, 4u);
        EXPECT_EQ(p.channelCount, 2u);
        EXPECT_EQ(p.domainPositionDivisor, 41u);
    }
}

TEST(OpenDecoder, MixingModeDecidesHowTheChannelPairIsRebuilt)
{
    // Channel 0 holds 100 and channel 1 holds 30 throughout: L + R coding
    // gives 130, 70; L - R coding gives 130, -70; none leaves them.
    struct MixingCase {
        std::uint32_t mixingMode;
        std::int32_t left;
        std::int32_t right;
    };
    const MixingCase cases[] = {{0, 130, 70}, {1, 130, -70}, {2, 100, 30}, {3, 130, 70}, {7, 130, 70}};
    for (const MixingCase& c : cases) {
        SCOPED_TRACE(c.mixingMode);
        ZolfFileLayout fixture;
        fixture.framesPerSuperFrame = 1;
        fixture.samplesPerFrame = 4;
        fixture.channelCount = 2;
        fixture.mixingMode = c.mixingMode;
        // A flat block holds the anchor at its first sample. One block of four samples therefore
        // keeps 100 throughout, and 5, 6 and 7 must not reach the output.
        fixture.anchors = {100, 5, 6, 7};
        // One inner list for each channel; the second channel gets its level of 30 from the block
        // itself.
        fixture.superFrames = {packSuperFrame({{flatBlock(2)}, {flatBlock(2, 30)}}, 16)};
        const auto path = writeTempFile(buildZolfFile(fixture), "mixing.wav");
        const std::vector<std::int32_t> frames = {c.left, c.right, c.left, c.right, c.left, c.right, c.left, c.right};
        EXPECT_EQ(decodeAll(path, 1, 16, 16), pcm(frames, 2));
    }
}

TEST(OpenDecoder, OneChannelPlaysUnmixedWhateverItsMixingMode)
{
    for (std::uint32_t mode : {0u, 1u, 2u, 7u}) {
        SCOPED_TRACE(mode);
        ZolfFileLayout fixture = fourSampleLayout(16, {-9, 8, -7, 6});
        fixture.mixingMode = mode;
        const auto path = writeTempFile(buildZolfFile(fixture), "mono.wav");
        EXPECT_EQ(decodeAll(path, 1, 16, 16), pcm({-9, 8, -7, 6}, 2));
        // Factor 2 gives each sample twice, and the 32-bit output scales it by 65536.
        EXPECT_EQ(decodeAll(path, 2, 16, 32), pcm({-9 * 65536, -9 * 65536, 8 * 65536, 8 * 65536, -7 * 65536,
                                                    -7 * 65536, 6 * 65536, 6 * 65536},
                                                   4));
    }
}

TEST(GetLengthMs, RoundsTheSecondsToSinglePrecisionBeforeScaling)
{
    struct LengthCase {
        std::int64_t totalSamples;
        int rate;
        int milliseconds;
    };
    // Fractions of a millisecond are dropped, not rounded: 44099 samples at 44100 Hz are 999.977
    // ms and give 999. Rates of zero or below return 0 before the division.
    const LengthCase cases[] = {
        {52923528, 88200, 600039}, // 600.04 s exactly, 600.039978 as a float
        {44100, 44100, 1000},
        {0, 44100, 0},
        {1, 3, 333},
        {44099, 44100, 999},
        {INT32_MAX, 1, INT32_MAX}, // saturates
        {INT32_MAX, 192000, 11184810},
        // Past 2^31 samples the length goes on: 2^31 + 2^20 at 192 kHz is
        // 11190.2730 s, 11190.2724609375 as a float.
        {(std::int64_t{1} << 31) + (1 << 20), 192000, 11190272},
        {std::int64_t{1} << 32, 192000, 22369621},
        {std::int64_t{1} << 50, 192000, INT32_MAX},
        {44100, 0, 0},
        {44100, -44100, 0},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.totalSamples) + " at " + std::to_string(c.rate));
        FakeReader reader(c.totalSamples);
        EXPECT_EQ(getLengthMs(&reader, c.rate), c.milliseconds);
    }
    EXPECT_EQ(getLengthMs(nullptr, 44100), 0);
}

TEST(GetLengthMs, CountsTheDataFramesAtTheOutputRate)
{
    // 26 461 764 data frames of 4 bytes, played at twice the rate.
    const auto path = writeTempFile(buildZolfFile(fourSampleLayout(16, {1, 2, 3, 4})), "long.wav");
    platform::File file(path);
    StreamHeader header = parseStreamHeader(file);
    ASSERT_EQ(header.valid, 1);
    // Only the parsed header is altered, the file stays tiny: the length is worked out from
    // dataSize / blockAlign = 26461764 frames, times the factor 2.
    header.blockAlign = 4;
    header.dataSize = 26461764u * 4u;
    // Built directly, because openStreamDecoder would parse the file afresh and lose the altered
    // words.
    ZOLFoverWAVE<short, short> reader(header, path, zolf::decoderParametersFor(header, 2, 16));
    EXPECT_EQ(reader.getTotalSamples(), 52923528);
    EXPECT_EQ(getLengthMs(&reader, 88200), 600039);
}

TEST(CloseDecoder, DestroysTheReaderThroughItsInterface)
{
    closeDecoder(nullptr);

    int destroyed = 0;
    // closeDecoder takes ownership of the reader, so it has to come from new.
    closeDecoder(new FakeReader(0, &destroyed));
    EXPECT_EQ(destroyed, 1);
}

TEST(CloseDecoder, ClosesTheReadersFile)
{
    const auto path = writeTempFile(buildZolfFile(fourSampleLayout(16, {1, 2, 3, 4})), "closing.wav");
    IReader* handle = nullptr;
    openDecoder(path, 1, 16, 16, &handle);
    ASSERT_NE(handle, nullptr);
    closeDecoder(handle);
    // The error code keeps remove from throwing. Where the system refuses to delete a file that is
    // still open, a reader that kept its file would fail the check below.
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(path, error)) << error.message();
}

TEST(ReadDecoder, AFailureInsideTheDecoderEndsTheStream)
{
    FakeReader throwing(0, nullptr, true);
    std::uint8_t buffer[8];
    EXPECT_EQ(readDecoder(buffer, 8, &throwing), -1);
}

// Three super-frames, the middle one ending after its first code byte.
TEST(ReadDecoder, TheHandleNamesWhyAReadEndedUntilASuperFrameDecodes)
{
    ZolfFileLayout fixture = fourSampleLayout(16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The packed bytes carry zero levels and the values come from the anchors, so the same bytes
    // can serve as the first and the third super-frame.
    const Bytes whole = fixture.superFrames[0];
    // The braces make a sequence holding that one byte; parentheses would take its value as a
    // length.
    fixture.superFrames = {whole, Bytes{whole[0]}, whole};
    const auto path = writeTempFile(buildZolfFile(fixture), "failing.wav");

    IReader* handle = nullptr;
    openDecoder(path, 1, 16, 16, &handle);
    ASSERT_NE(handle, nullptr);
    // Eight bytes are four 16-bit samples, exactly one super-frame, so each successful read
    // finishes one.
    std::uint8_t buffer[8];
    // Reading again after the failure gives the same fault: the reader does not skip the broken
    // super-frame by itself. A seek to sample 8, the start of the third (0, 4, 8), gets past it
    // and clears the fault; the read after that meets the end.
    const struct {
        int seekTo; // -1: read on
        int read;
        ZOLFover::DecodeFault fault;
    } steps[] = {
        {-1, 8, ZOLFover::DecodeFault::none},
        {-1, -1, ZOLFover::DecodeFault::codesPastData},
        {-1, -1, ZOLFover::DecodeFault::codesPastData},
        {8, 8, ZOLFover::DecodeFault::none},
        {-1, -1, ZOLFover::DecodeFault::endOfStream},
    };
    for (const auto& step : steps) {
        if (step.seekTo >= 0)
            seekDecoder(step.seekTo, handle);
        EXPECT_EQ(readDecoder(buffer, sizeof buffer, handle), step.read);
        EXPECT_EQ(handle->getLastFault(), step.fault) << ZOLFover::describeFault(step.fault);
    }
    closeDecoder(handle);
}

// A stream of 2056 super-frames of 2^20 output samples at factor 2^17 (a
// base rate of 1 Hz played at 131072 Hz): 2^31 + 2^23 samples in all.
TEST(HandleOperations, LengthAndSeeksGoPast2To31Samples)
{
    constexpr int factor = 1 << 17;
    // Multiplied in 64 bits, and kept so, because 2056 of these super-frames exceed the range of
    // an int.
    constexpr std::int64_t superFrame = std::int64_t{8} * factor;
    zolftest::LongStreamOptions options;
    options.superFrames = 2056;
    const auto path = writeTempFile(buildZolfFile(zolftest::longStream(options)), "long.wav");
    IReader* handle = nullptr;
    openDecoder(path, factor, 16, 32, &handle);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->getTotalSamples(), 2056 * superFrame);
    // 2056 super-frames of 8 base samples at 1 Hz last 16448 s, a value single precision holds
    // exactly.
    EXPECT_EQ(getLengthMs(handle, factor), 16448000);

    // 2^31 is 2048 super-frames of 2^20 samples; the further 2^20 reaches number 2049, and the 7
    // must be rounded away by the seek.
    constexpr std::int64_t past = (std::int64_t{1} << 31) + (1 << 20) + 7; // in super-frame 2049
    EXPECT_EQ(seekDecoder(past, handle), 2049 * superFrame);
    Bytes frames(8 * 4 * 2); // eight frames of two 32-bit samples
    ASSERT_EQ(readDecoder(frames.data(), static_cast<int>(frames.size()), handle), static_cast<int>(frames.size()));
    std::vector<std::int32_t> expected;
    // Base sample 2049 * 8 is stretched over 2^17 output frames, so the first eight frames hold
    // the same pair of values.
    for (int i = 0; i < 8; ++i) {
        expected.push_back(zolftest::longStreamSample(0, 2049 * 8) * 65536);
        expected.push_back(zolftest::longStreamSample(1, 2049 * 8) * 65536);
    }
    EXPECT_EQ(frames, pcm(expected, 4));
    // The position just past the last sample is accepted and returned unchanged, and the next read
    // reports the end.
    EXPECT_EQ(seekDecoder(2056 * superFrame, handle), 2056 * superFrame);
    EXPECT_EQ(readDecoder(frames.data(), static_cast<int>(frames.size()), handle), -1);
    closeDecoder(handle);
}

// The player's whole use of a stream, through the description's slots.
TEST(HandleOperations, PlayAStreamThroughTheDescription)
{
    ZolfFileLayout fixture;
    fixture.sampleRate = 22050;
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 4;
    // Each block holds the anchor at its first sample. Two blocks of two over 1, 2, 3, 4 give 1,
    // 1, 3, 3; blocks of one, one and two over the negative half give -1, -2, -3, -3. Factor 2
    // then doubles each value.
    fixture.anchors = {1, 2, 3, 4, -1, -2, -3, -4};
    fixture.superFrames = {packSuperFrame({{flatBlock(1), flatBlock(1)}}, 16),
                        packSuperFrame({{flatBlock(0), flatBlock(0), flatBlock(1)}}, 16)};
    const auto path = writeTempFile(buildZolfFile(fixture), "play.wav");

    StreamDescription d = probeStream(path);
    ASSERT_EQ(d.isZolf, 1);
    EXPECT_EQ(d.openDecoder(path, 2, d.bitsPerSample, 32, &d.handle), 0);
    ASSERT_NE(d.handle, nullptr);
    // The length follows the rate passed in, not the stream's 22050 Hz: 16 / 32 is half a second.
    EXPECT_EQ(d.getLengthMs(d.handle, 32), 500); // 16 output samples

    constexpr std::int32_t one = 65536; // a 16-bit 1 played as 32 bits
    const Bytes first = pcm({one, one, one, one, 3 * one, 3 * one, 3 * one, 3 * one}, 4);
    const Bytes second = pcm({-one, -one, -2 * one, -2 * one, -3 * one, -3 * one, -3 * one, -3 * one}, 4);
    std::uint8_t buffer[64];
    // A read may stop inside a super-frame: 12 of its 32 bytes are taken here and the other 20 are
    // kept for the next call.
    ASSERT_EQ(d.readDecoder(buffer, 12, d.handle), 12);
    EXPECT_EQ(Bytes(buffer, buffer + 12), Bytes(first.begin(), first.begin() + 12));
    // Although 64 bytes are asked for, a read does not run on into the next super-frame, so a
    // short count does not mean the end of the stream.
    ASSERT_EQ(d.readDecoder(buffer, 64, d.handle), 20);
    EXPECT_EQ(Bytes(buffer, buffer + 20), Bytes(first.begin() + 12, first.end()));
    ASSERT_EQ(d.readDecoder(buffer, 64, d.handle), 32);
    EXPECT_EQ(Bytes(buffer, buffer + 32), second);
    EXPECT_EQ(d.readDecoder(buffer, 64, d.handle), -1);

    // Super-frames start at output samples 0 and 8, so 13 goes back to 8. Seeking after the end
    // also makes the stream readable again.
    EXPECT_EQ(d.seekDecoder(13, d.handle), 8);
    ASSERT_EQ(d.readDecoder(buffer, 64, d.handle), 32);
    EXPECT_EQ(Bytes(buffer, buffer + 32), second);
    // A seek backwards, to a super-frame already played, must decode it anew with the same result.
    EXPECT_EQ(d.seekDecoder(7, d.handle), 0);
    ASSERT_EQ(d.readDecoder(buffer, 64, d.handle), 32);
    EXPECT_EQ(Bytes(buffer, buffer + 32), first);

    d.closeDecoder(d.handle);
}

} // namespace
