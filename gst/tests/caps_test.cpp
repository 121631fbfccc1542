// zolfdec's source pad answers caps queries with every output the stream
// renders, the highest rate first; a pipeline without a resampler gets the
// rate it takes, a later narrowing renegotiates, and a rate the stream
// cannot render ends not negotiated, naming the rates it can.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gst/tests/pipeline_run.h"
#include "gst/tests/stream_fixtures.h"

namespace {

using zolfgsttest::coreBytes;
using zolfgsttest::Pipeline;
using zolfgsttest::PipelineResult;
using zolftest::Bytes;

struct Output {
    int rate;
    const char* format;
};

struct QueryCase {
    const char* name;
    std::uint32_t sampleRate;
    std::uint16_t bits;
    const char* properties;
    const char* filter; // "" for none
    std::vector<Output> outputs;
};

// Factors up to 192 kHz, the library's width before 16 bits; a factor
// asked for alone; the filter keeps the order.
const QueryCase queryCases[] = {
    {"sixteenBits", 44100, 16, "", "",
     {{176400, "S32LE"}, {176400, "S16LE"}, {88200, "S32LE"}, {88200, "S16LE"}, {44100, "S32LE"}, {44100, "S16LE"}}},
    {"eightBits", 44100, 8, "", "", {{176400, "U8"}, {88200, "U8"}, {44100, "U8"}}},
    {"upTo192k", 96000, 16, "", "", {{192000, "S32LE"}, {192000, "S16LE"}, {96000, "S32LE"}, {96000, "S16LE"}}},
    {"askedFactor", 44100, 16, "factor=2", "", {{88200, "S32LE"}, {88200, "S16LE"}}},
    {"filtered", 44100, 16, "", "audio/x-raw,format=S16LE", {{176400, "S16LE"}, {88200, "S16LE"}, {44100, "S16LE"}}},
};

class ZolfDecCapsQuery : public testing::TestWithParam<QueryCase> {};

// After the outputs comes the pad's template, which any rate meets.
TEST_P(ZolfDecCapsQuery, ListsEveryOutputTheHighestRateFirst)
{
    const QueryCase& c = GetParam();
    zolftest::RandomStreamOptions options;
    options.sampleRate = c.sampleRate;
    options.bitsPerSample = c.bits;
    const auto file = zolfgsttest::writeStream(options, "stream.wav");
    Pipeline run(zolfgsttest::decodePipeline(file, std::string("name=dec ") + c.properties));
    ASSERT_TRUE(run.preroll());
    GstElement* dec = gst_bin_get_by_name(GST_BIN(run.get()), "dec");
    GstPad* src = gst_element_get_static_pad(dec, "src");
    ASSERT_NE(src, nullptr);
    GstCaps* filter = *c.filter != '\0' ? gst_caps_from_string(c.filter) : nullptr;
    GstCaps* caps = gst_pad_query_caps(src, filter);
    ASSERT_GT(gst_caps_get_size(caps), c.outputs.size());
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, static_cast<guint>(i));
        gint rate = 0;
        EXPECT_TRUE(gst_structure_get_int(s, "rate", &rate));
        EXPECT_EQ(rate, c.outputs[i].rate) << i;
        EXPECT_STREQ(gst_structure_get_string(s, "format"), c.outputs[i].format) << i;
    }
    const GstStructure* tail = gst_caps_get_structure(caps, static_cast<guint>(c.outputs.size()));
    EXPECT_EQ(gst_structure_get_value(tail, "rate")->g_type, GST_TYPE_INT_RANGE);
    gst_caps_unref(caps);
    if (filter != nullptr)
        gst_caps_unref(filter);
    gst_object_unref(src);
    gst_object_unref(dec);
}

INSTANTIATE_TEST_SUITE_P(Streams, ZolfDecCapsQuery, testing::ValuesIn(queryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pipeline: decodebin, then audioconvert, which converts
// formats but not rates, then a caps filter.
TEST(ZolfDecCaps, DecodebinWithoutAResamplerGetsTheRateDownstreamTakes)
{
    const auto file = zolfgsttest::writeStream({}, "stream.wav");
    struct Case {
        const char* caps;
        int factor;
    };
    for (const Case& c : {Case{"audio/x-raw,rate=44100", 1}, Case{"audio/x-raw,rate=88200", 2},
                          Case{"audio/x-raw", 4}}) {
        SCOPED_TRACE(c.caps);
        Pipeline run("filesrc location=\"" + file.string() + "\" ! decodebin ! audioconvert ! " + c.caps +
                     " ! appsink name=out sync=false");
        const PipelineResult result = run.playToTheEnd();
        EXPECT_EQ(result.error, "");
        EXPECT_TRUE(result.reachedEos);
        EXPECT_EQ(result.rate, 44100 * c.factor);
        EXPECT_TRUE(result.data == coreBytes(file, c.factor, 32)) << result.data.size() << " bytes";
    }
}

TEST(ZolfDecCaps, ARateTheStreamCannotRenderIsNotNegotiatedAndNamesTheRates)
{
    const auto file = zolfgsttest::writeStream({}, "stream.wav");
    for (const std::string before : {"decodebin ! audioconvert", "zolfdec"}) {
        SCOPED_TRACE(before);
        Pipeline run("filesrc location=\"" + file.string() + "\" ! " + before +
                     " ! audio/x-raw,rate=48000 ! appsink name=out sync=false");
        const PipelineResult result = run.playToTheEnd();
        EXPECT_EQ(result.error.rfind("Downstream accepts none of this stream's outputs, which are at 176400, "
                                     "88200 or 44100 Hz | ",
                                     0),
                  0u)
            << result.error << " DBG eos=" << result.reachedEos << " bytes=" << result.data.size();
        EXPECT_NE(result.error.find("reason not-negotiated"), std::string::npos);
        EXPECT_TRUE(result.data.empty());
    }
}

// The caps filter narrows to 88200 Hz while the stream plays at 176400 Hz:
// the reconfigure it sends upstream reopens the decoder at factor 2 at the
// next super-frame, and the samples go on from there without a gap.
TEST(ZolfDecCaps, ALaterReconfigureRenegotiatesAtTheNextSuperFrame)
{
    zolftest::RandomStreamOptions options;
    options.superFrames = 8;
    const auto file = zolfgsttest::writeStream(options, "stream.wav");
    const Bytes at4 = coreBytes(file, 4, 32);
    const Bytes at2 = coreBytes(file, 2, 32);
    constexpr std::size_t frameBytes = 8;
    constexpr std::uint64_t baseSamples = 256; // a super-frame at the base rate

    Pipeline run("filesrc location=\"" + file.string() +
                 "\" ! zolfdec ! capsfilter name=narrow caps=audio/x-raw,rate=176400 ! "
                 "appsink name=out sync=false max-buffers=1");
    PipelineResult result;
    run.play(result, 2);
    GstElement* narrow = gst_bin_get_by_name(GST_BIN(run.get()), "narrow");
    GstCaps* caps = gst_caps_from_string("audio/x-raw,rate=88200");
    g_object_set(narrow, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_object_unref(narrow);
    run.play(result);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.reachedEos);

    std::size_t fast = 0;
    while (fast < result.buffers.size() && result.buffers[fast].rate == 176400)
        ++fast;
    ASSERT_GE(fast, 2u);
    ASSERT_LT(fast, result.buffers.size());
    for (std::size_t i = fast; i < result.buffers.size(); ++i)
        EXPECT_EQ(result.buffers[i].rate, 88200) << i;
    // Whole super-frames at each rate, in order.
    const auto switchedAt = fast * baseSamples;
    EXPECT_EQ(result.buffers[fast].offset, switchedAt * 2);
    EXPECT_EQ(result.buffers[fast].pts, gst_util_uint64_scale(switchedAt, GST_SECOND, 44100));
    const auto fastBytes = static_cast<std::ptrdiff_t>(switchedAt * 4 * frameBytes);
    ASSERT_GE(result.data.size(), static_cast<std::size_t>(fastBytes));
    EXPECT_TRUE(Bytes(result.data.begin(), result.data.begin() + fastBytes) ==
                Bytes(at4.begin(), at4.begin() + fastBytes));
    EXPECT_TRUE(Bytes(result.data.begin() + fastBytes, result.data.end()) ==
                Bytes(at2.begin() + static_cast<std::ptrdiff_t>(switchedAt * 2 * frameBytes), at2.end()));
}

} // namespace
