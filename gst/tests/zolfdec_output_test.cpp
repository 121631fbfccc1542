// zolfdec pushes exactly the core's bytes, in the format and at the rate it
// negotiates with downstream, and tags what it plays.
#include <gtest/gtest.h>

#include <string>

#include "gst/tests/pipeline_run.h"
#include "gst/tests/stream_fixtures.h"

namespace {

using zolfgsttest::coreBytes;
using zolfgsttest::decodePipeline;
using zolfgsttest::Pipeline;
using zolfgsttest::writeStream;

struct StreamCase {
    const char* name;
    std::uint16_t bits;
    std::uint32_t channels;
    std::uint32_t mixingMode;
    std::uint32_t factor;
    std::uint64_t recordedFrames; // 0: every whole super-frame
    // The width for the reference decode; it has to agree with format, as 16 does with S16LE, or
    // the bytes cannot match.
    int outputBits;
    const char* format;
    guint64 channelMask;
};

constexpr guint64 stereo = 0x3; // front left and right
// Bits 0, 1, 4 and 5; GStreamer numbers the rear pair 4 and 5, after front centre and LFE.
constexpr guint64 quad = 0x33;  // front and rear, left and right

// Every reader (8, 16 to 32, 16 to 16, 32 bits), one to four channels,
// each mixer, factors 1 to 8, and a stream that records its length.
const StreamCase streamCases[] = {
    {"mono16", 16, 1, 2, 1, 0, 32, "S32LE", 0},
    {"stereo16MidSide", 16, 2, 2, 4, 0, 32, "S32LE", stereo},
    {"stereo16LPlusR", 16, 2, 1, 2, 0, 32, "S32LE", stereo},
    {"stereo16Unmixed", 16, 2, 0, 8, 0, 32, "S32LE", stereo},
    {"stereo16As16Bits", 16, 2, 2, 2, 0, 16, "S16LE", stereo},
    {"stereo8", 8, 2, 2, 2, 0, 8, "U8", stereo},
    {"stereo32", 32, 2, 2, 2, 0, 32, "S32LE", stereo},
    {"quad16", 16, 4, 0, 2, 0, 32, "S32LE", quad},
    {"recordedLength", 16, 2, 2, 4, 3 * 256 - 100, 32, "S32LE", stereo},
};

class ZolfDecOutput : public testing::TestWithParam<StreamCase> {};

// Decodes one file twice, through the pipeline and through the core, and compares the bytes; the
// negotiated caps are checked against the case's own values.
TEST_P(ZolfDecOutput, IsTheCoresBytesAtTheAskedFactor)
{
    const StreamCase& c = GetParam();
    zolftest::RandomStreamOptions options;
    // Cases with the same factor share a seed, 42 for factor 2, and differ only by their other
    // options.
    options.seed = 40 + c.factor;
    options.bitsPerSample = c.bits;
    options.channelCount = c.channels;
    options.mixingMode = c.mixingMode;
    // For recordedLength this is 668, which is 100 samples short of three super-frames of 256, so
    // the stream ends inside the last one.
    options.recordedFrames = c.recordedFrames;
    const auto file = writeStream(options, "stream.wav");
    // Only the format is asked for here; the rate follows from the factor property and the
    // channels from the stream.
    const std::string caps = std::string("audio/x-raw,format=") + c.format;

    Pipeline pipeline(decodePipeline(file, "factor=" + std::to_string(c.factor), caps));
    const auto result = pipeline.playToTheEnd();
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.reachedEos);
    EXPECT_EQ(result.format, c.format);
    EXPECT_EQ(result.rate, static_cast<int>(44100 * c.factor));
    EXPECT_EQ(result.channels, static_cast<int>(c.channels));
    EXPECT_EQ(result.channelMask, c.channelMask);
    const auto expected = coreBytes(file, static_cast<int>(c.factor), c.outputBits);
    // Without this, a failed reference decode would equal a pipeline that pushed nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(result.data == expected) << result.data.size() << " bytes pushed, " << expected.size() << " decoded";
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, ZolfDecOutput, testing::ValuesIn(streamCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZolfDecNegotiation, TakesTheHighestRateDownstreamAccepts)
{
    const auto file = writeStream({}, "stream.wav");
    struct Case {
        const char* caps;
        int rate;
    };
    // With the rate left open the result is factor 4, 176400 Hz, though higher factors can be
    // asked for by property. In the range 90000 to 200000, 88200 is too low and 352800 too high,
    // which leaves 176400.
    for (const Case& c : {Case{"audio/x-raw", 176400}, Case{"audio/x-raw,rate={44100,88200}", 88200},
                          Case{"audio/x-raw,rate=44100", 44100}, Case{"audio/x-raw,rate=[90000,200000]", 176400}}) {
        SCOPED_TRACE(c.caps);
        Pipeline pipeline(decodePipeline(file, "", c.caps));
        const auto result = pipeline.playToTheEnd();
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.rate, c.rate);
        // The rate gives the factor back, 88200 / 44100 = 2. These caps name no format, and 32-bit
        // output is expected then.
        EXPECT_TRUE(result.data == coreBytes(file, c.rate / 44100, 32));
    }
}

TEST(ZolfDecNegotiation, PropertiesFixTheRate)
{
    const auto file = writeStream({}, "stream.wav");
    // The first entry spells out std::pair so that the list's type can be deduced; the braced
    // entries take that type. 705600 is 16 * 44100, above what is picked when no property is set.
    for (const auto& [properties, rate] : {std::pair{"factor=1", 44100}, {"rate=88200", 88200},
                                           {"factor=16", 705600}}) {
        SCOPED_TRACE(properties);
        Pipeline pipeline(decodePipeline(file, properties));
        const auto result = pipeline.playToTheEnd();
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.rate, rate);
    }
}

TEST(ZolfDecNegotiation, RefusesWhatTheStreamCannotGive)
{
    const auto file = writeStream({}, "stream.wav");
    struct Case {
        const char* properties;
        const char* caps;
        const char* error;
        const char* details; // what the error's details hold
    };
    // For properties that fail whatever downstream accepts. Factor 65536 is a power of two, but
    // 65536 * 44100 is 2890137600, more than the signed 32-bit rate in caps can hold.
    const char* const asked = "Cannot decode at the asked output";
    // For caps that share nothing with the possible outputs; factor=2 leaves only 88200 Hz, so
    // caps of 44100 Hz fail although the stream could give that rate without the property.
    const char* const refused = "Downstream accepts none of this stream's outputs";
    // Starts after the number because the asked rate differs between cases; the search below finds
    // it anywhere in the error.
    const char* const notMultiple = " Hz is not a power-of-two multiple of the stream's 44100 Hz; use 44100, 88200, "
                                    "176400, ...";
    // A factor whose rate caps cannot carry, a rate below the stream's.
    for (const Case& c : {Case{"factor=3", "", asked, "factor 3 is not a power of two that fits in caps"},
                          Case{"factor=65536", "", asked, "factor 65536 is not a power of two that fits in caps"},
                          Case{"rate=48000", "", asked, notMultiple}, Case{"rate=22050", "", asked, notMultiple},
                          Case{"", "audio/x-raw,rate=48000", refused, "reason not-negotiated"},
                          Case{"", "audio/x-raw,channels=6", refused, "reason not-negotiated"},
                          Case{"factor=2", "audio/x-raw,rate=44100", refused, "reason not-negotiated"}}) {
        SCOPED_TRACE(std::string(c.properties) + c.caps);
        Pipeline pipeline(decodePipeline(file, c.properties, c.caps));
        const auto result = pipeline.playToTheEnd();
        // rfind from position 0 matches only at the start, so this is a prefix test; the details
        // may stand anywhere in the text.
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.details), std::string::npos) << result.error;
        EXPECT_TRUE(result.data.empty());
    }
}

TEST(ZolfDecTags, NameTheCodecTheRatesAndTheBitrate)
{
    const auto file = writeStream({}, "stream.wav");
    Pipeline pipeline(decodePipeline(file, "factor=2"));
    const auto result = pipeline.playToTheEnd();
    EXPECT_EQ(result.audioCodec, "ZOLF");
    EXPECT_EQ(result.baseRate, 44100u);
    EXPECT_EQ(result.renderRate, 88200u);
    // The file's bits over its 768 samples at 44100 Hz.
    const auto bytes = std::filesystem::file_size(file);
    // Multiplies before dividing, so that only the final result is truncated: a file of 7680 bytes
    // would give 7680 * 8 * 44100 / 768 = 3528000 bits a second. The size is that of the whole
    // file, headers included.
    EXPECT_EQ(result.bitrate, static_cast<guint>(bytes * 8 * 44100 / 768));
}

bool hasDebugCategory(const std::string& name)
{
    GSList* categories = gst_debug_get_all_categories();
    bool found = false;
    for (GSList* item = categories; item != nullptr; item = item->next)
        found = found || name == gst_debug_category_get_name(static_cast<GstDebugCategory*>(item->data));
    // Frees the list's nodes only; the categories belong to GStreamer.
    g_slist_free(categories);
    return found;
}

TEST(ZolfDecDebug, HasItsOwnCategories)
{
    // Never played: making the pipeline has to be enough to register both categories.
    Pipeline pipeline(decodePipeline(writeStream({}, "stream.wav")));
    EXPECT_TRUE(hasDebugCategory("zolfdec"));
    EXPECT_TRUE(hasDebugCategory("zolftypefind"));
}

TEST(ZolfDecSource, RefusesASourceItCannotReadByPosition)
{
    // appsrc in its default stream mode only pushes.
    Pipeline pipeline("appsrc caps=audio/x-zolf ! zolfdec ! fakesink");
    // Nothing feeds appsrc, so the error has to come from the kind of source and not from its
    // data.
    const auto result = pipeline.playToTheEnd();
    EXPECT_EQ(result.error.rfind("zolfdec reads its stream by position", 0), 0u) << result.error;
}

} // namespace
