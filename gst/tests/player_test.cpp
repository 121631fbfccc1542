// What players built on playbin and decodebin get: the typefinder sends
// ZOLF streams to zolfdec and plain WAVE files to wavparse.
#include <gtest/gtest.h>

#include <gst/base/gsttypefindhelper.h>

#include <algorithm>
#include <string>

#include "gst/tests/pipeline_run.h"
#include "gst/tests/stream_fixtures.h"

namespace {

using zolfgsttest::Pipeline;
using zolftest::Bytes;

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A playbin whose audio sink takes only `caps`. Without soft conversion
// (native-audio), as a sink of fixed rates is met without a resampler.
std::string playbinOf(const std::filesystem::path& file, const std::string& caps)
{
    return "playbin flags=audio+native-audio uri=" + zolfgsttest::fileUri(file) +
           " audio-sink=\"appsink name=out sync=false caps=" + caps + "\"";
}

TEST(Playbin, PicksZolfDecAndNegotiatesTheHighestRateTheSinkTakes)
{
    zolftest::RandomStreamOptions options;
    options.channelCount = 2;
    options.mixingMode = 2;
    const auto file = zolfgsttest::writeStream(options, "stream.wav");
    Pipeline pipeline(playbinOf(file, "audio/x-raw,rate={44100,88200}"));
    const auto result = pipeline.playToTheEnd();
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(contains(pipeline.factories(), "zolfdec"));
    EXPECT_FALSE(contains(pipeline.factories(), "wavparse"));
    EXPECT_EQ(result.rate, 88200);
    EXPECT_EQ(result.channels, 2);
    // The first super-frame, decoded before the sink was linked, is not lost.
    EXPECT_TRUE(result.data == zolfgsttest::coreBytes(file, 2, 32));
}

TEST(Playbin, LeavesPlainWaveToWavparse)
{
    Bytes samples(4000);
    const auto file = zolftest::writeTempFile(zolftest::buildPlainWave(1, 44100, 16, samples), "plain.wav");
    Pipeline pipeline(playbinOf(file, "audio/x-raw"));
    const auto result = pipeline.playToTheEnd();
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(contains(pipeline.factories(), "wavparse"));
    EXPECT_FALSE(contains(pipeline.factories(), "zolfdec"));
    EXPECT_EQ(result.rate, 44100);
    EXPECT_EQ(result.data.size(), samples.size());
}

// The typefinder on the bytes of a file held in memory.
std::string typeOf(const Bytes& bytes)
{
    zolfgsttest::startGstreamer();
    GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
    GstCaps* caps = gst_type_find_helper_for_data(nullptr, bytes.data(), bytes.size(), &probability);
    if (caps == nullptr)
        return "";
    std::string name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    gst_caps_unref(caps);
    return name;
}

TEST(TypeFind, ClaimsCompleteZolfLayoutsOnly)
{
    const Bytes zolf = zolftest::buildZolfFile(zolftest::randomStream({}));
    // The ZOLF header follows the 44-byte WAVE header and 768 16-bit samples.
    const Bytes cutInZolfChunk(zolf.begin(), zolf.begin() + 44 + 768 * 2 + 10);
    zolftest::ZolfFileLayout misplaced = zolftest::randomStream({});
    misplaced.zolfHeaderDelay = 2;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* type;
    };
    const Case cases[] = {
        {"complete", zolf, "audio/x-zolf"},
        {"plain WAVE", zolftest::buildPlainWave(2, 48000, 16, Bytes(256)), "audio/x-wav"},
        {"cut inside the ZOLF chunk", cutInZolfChunk, "audio/x-wav"},
        {"ZOLF header out of place", zolftest::buildZolfFile(misplaced), "audio/x-wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeOf(c.bytes), c.type) << c.name;
}

} // namespace
