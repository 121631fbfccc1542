// Seeks land on the super-frame that holds the target, or, accurate, on the
// target itself; the stream goes on from there with a new segment and a
// DISCONT buffer, and duration and position queries answer in time and in
// samples.
#include <gtest/gtest.h>

#include "gst/tests/pipeline_run.h"
#include "gst/tests/stream_fixtures.h"

namespace {

using zolfgsttest::Pipeline;
using zolfgsttest::PipelineResult;
using zolftest::Bytes;

// Eight super-frames of 512 output samples at factor 2, two channels of
// 32-bit output: 8 bytes a sample frame.
constexpr int factor = 2;
constexpr int rate = 44100 * factor;
constexpr std::uint64_t superFrameSamples = 4 * 64 * factor;
constexpr std::size_t frameBytes = 8;
// Past the middle of super-frame 3.
constexpr std::uint64_t target = 3 * superFrameSamples + 200;

GstClockTime timeOf(std::uint64_t sample) { return gst_util_uint64_scale(sample, GST_SECOND, rate); }

class Seeking : public testing::Test {
protected:
    void SetUp() override
    {
        zolftest::RandomStreamOptions options;
        options.superFrames = 8;
        file = zolfgsttest::writeStream(options, "stream.wav");
        decoded = zolfgsttest::coreBytes(file, factor, 32);
    }

    std::string pipeline(const std::string& sinkProperties = "") const
    {
        return zolfgsttest::decodePipeline(file, "factor=2") + " " + sinkProperties;
    }

    Bytes decodedFrom(std::uint64_t sample) const
    {
        return Bytes(decoded.begin() + static_cast<std::ptrdiff_t>(sample * frameBytes), decoded.end());
    }

    std::filesystem::path file;
    Bytes decoded;
};

TEST_F(Seeking, ResumesAtTheSuperFrameOrAccuratelyAtTheTarget)
{
    struct Case {
        const char* name;
        GstSeekFlags flags;
        GstFormat format;
        gint64 start;
        std::uint64_t resumesAt;
    };
    const auto flush = GST_SEEK_FLAG_FLUSH;
    const auto accurate = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const Case cases[] = {
        {"time", flush, GST_FORMAT_TIME, static_cast<gint64>(timeOf(target)), 3 * superFrameSamples},
        {"samples", flush, GST_FORMAT_DEFAULT, static_cast<gint64>(target), 3 * superFrameSamples},
        {"accurate time", accurate, GST_FORMAT_TIME, static_cast<gint64>(timeOf(target)), target},
        {"accurate samples", accurate, GST_FORMAT_DEFAULT, static_cast<gint64>(target), target},
        {"start", accurate, GST_FORMAT_TIME, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipeline run(pipeline());
        ASSERT_TRUE(run.preroll());
        ASSERT_TRUE(run.seek(c.flags, c.format, c.start));
        const PipelineResult result = run.playToTheEnd();
        EXPECT_EQ(result.error, "");
        ASSERT_FALSE(result.buffers.empty());
        const auto& first = result.buffers.front();
        EXPECT_EQ(first.pts, timeOf(c.resumesAt));
        EXPECT_EQ(first.offset, c.resumesAt);
        EXPECT_EQ(first.segmentStart, timeOf(c.resumesAt));
        EXPECT_TRUE(first.discont);
        EXPECT_TRUE(result.data == decodedFrom(c.resumesAt));
    }
}

// Sends a non-flushing seek upstream when the third buffer reaches the sink:
// on the streaming thread, so that the seek meets the stream at a known
// place.
GstPadProbeReturn seekAtTheThirdBuffer(GstPad* pad, GstPadProbeInfo*, gpointer data)
{
    auto& seen = *static_cast<int*>(data);
    if (++seen == 3)
        gst_pad_push_event(pad, gst_event_new_seek(1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_NONE, GST_SEEK_TYPE_SET,
                                                   static_cast<gint64>(timeOf(target)), GST_SEEK_TYPE_NONE, -1));
    return GST_PAD_PROBE_OK;
}

TEST_F(Seeking, ANonFlushingSeekGoesOnAfterWhatWasPushed)
{
    Pipeline run(pipeline());
    GstElement* sink = gst_bin_get_by_name(GST_BIN(run.get()), "out");
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    int seen = 0;
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, seekAtTheThirdBuffer, &seen, nullptr);
    gst_object_unref(sinkPad);
    gst_object_unref(sink);
    const PipelineResult result = run.playToTheEnd();
    EXPECT_EQ(result.error, "");

    // Three super-frames in order, then super-frame 3 again, marked DISCONT.
    const std::size_t seam = 3;
    ASSERT_GT(result.buffers.size(), seam);
    for (std::size_t i = 1; i < result.buffers.size(); ++i)
        EXPECT_EQ(result.buffers[i].discont, i == seam) << i;
    EXPECT_EQ(result.buffers[seam].pts, timeOf(3 * superFrameSamples));
    EXPECT_EQ(result.buffers[seam].segmentStart, timeOf(3 * superFrameSamples));
    std::size_t before = 0;
    for (std::size_t i = 0; i < seam; ++i)
        before += result.buffers[i].bytes;
    EXPECT_TRUE(Bytes(result.data.begin(), result.data.begin() + static_cast<std::ptrdiff_t>(before)) ==
                Bytes(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(before)));
    EXPECT_TRUE(Bytes(result.data.begin() + static_cast<std::ptrdiff_t>(before), result.data.end()) ==
                decodedFrom(3 * superFrameSamples));
}

TEST_F(Seeking, ASegmentSeekEndsWithSegmentDoneAtItsStop)
{
    Pipeline run(pipeline());
    ASSERT_TRUE(run.preroll());
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_SEGMENT | GST_SEEK_FLAG_ACCURATE);
    const std::uint64_t stop = 5 * superFrameSamples + 10;
    ASSERT_TRUE(gst_element_seek(run.get(), 1.0, GST_FORMAT_DEFAULT, flags, GST_SEEK_TYPE_SET,
                                 static_cast<gint64>(target), GST_SEEK_TYPE_SET, static_cast<gint64>(stop)));
    const PipelineResult result = run.playToTheEnd();
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.reachedSegmentDone);
    EXPECT_FALSE(result.reachedEos);
    // From the target to the stop, and nothing after it.
    EXPECT_TRUE(result.data == Bytes(decoded.begin() + static_cast<std::ptrdiff_t>(target * frameBytes),
                                     decoded.begin() + static_cast<std::ptrdiff_t>(stop * frameBytes)));
}

// Flushing seeks one after another while the stream plays, each while
// buffers are still coming: the last one decides what follows. The sink
// holds one buffer, so the thread runs at most a few super-frames ahead
// and none of these targets lets it reach the end before the next seek.
TEST_F(Seeking, SeeksInARowWhilePlayingEndAtTheLastTarget)
{
    Pipeline run(pipeline("max-buffers=1"));
    PipelineResult result;
    run.play(result, 1);
    for (std::uint64_t superFrame : {4, 1, 3, 0, 4, 2, 0, 3, 1, 2}) {
        const auto start = static_cast<gint64>(timeOf(superFrame * superFrameSamples + 17));
        ASSERT_TRUE(gst_element_seek(run.get(), 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, start,
                                     GST_SEEK_TYPE_NONE, -1));
        run.play(result, 1);
        ASSERT_EQ(result.error, "");
        ASSERT_FALSE(result.reachedEos);
        EXPECT_EQ(result.buffers.back().pts, timeOf(superFrame * superFrameSamples));
        EXPECT_TRUE(result.buffers.back().discont);
    }
    PipelineResult rest;
    run.play(rest);
    EXPECT_EQ(rest.error, "");
    EXPECT_TRUE(rest.reachedEos);
    // After the buffer of super-frame 2 taken above, super-frames 3 to 7.
    EXPECT_TRUE(rest.data == decodedFrom(3 * superFrameSamples));
}

TEST_F(Seeking, DurationAndPositionInTimeAndSamples)
{
    Pipeline run(pipeline());
    ASSERT_TRUE(run.preroll());
    EXPECT_EQ(run.duration(GST_FORMAT_TIME), static_cast<gint64>(timeOf(8 * superFrameSamples)));
    EXPECT_EQ(run.duration(GST_FORMAT_DEFAULT), static_cast<gint64>(8 * superFrameSamples));

    const auto accurate = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    ASSERT_TRUE(run.seek(accurate, GST_FORMAT_DEFAULT, static_cast<gint64>(target)));
    // Prerolled: one buffer pushed, from the target to the super-frame's end.
    gint64 samples = -1;
    ASSERT_TRUE(gst_element_query_position(run.get(), GST_FORMAT_DEFAULT, &samples));
    EXPECT_EQ(samples, static_cast<gint64>(4 * superFrameSamples));
}

// Super-frames of 8192 samples at factor 8, stereo at 32 bits, half a
// megabyte each: the library decodes several of them ahead of what is
// pushed, so these accurate seeks land ahead of what it decoded, behind it,
// and inside it, and each resumes exactly at its target.
TEST(SeekingLongSuperFrames, ResumesAtTheTargetAheadOfAndBehindWhatWasDecoded)
{
    zolftest::RandomStreamOptions options;
    options.superFrames = 20;
    options.framesPerSuperFrame = 16;
    options.samplesPerFrame = 512;
    const auto file = zolfgsttest::writeStream(options, "long.wav");
    const Bytes decoded = zolfgsttest::coreBytes(file, 8, 32);
    constexpr std::uint64_t perSuperFrame = 8192 * 8;
    const auto timeAt8 = [](std::uint64_t sample) { return gst_util_uint64_scale(sample, GST_SECOND, 44100 * 8); };
    const auto bytesFrom = [&](std::uint64_t first, std::uint64_t end) {
        return Bytes(decoded.begin() + static_cast<std::ptrdiff_t>(first * frameBytes),
                     decoded.begin() + static_cast<std::ptrdiff_t>(end * frameBytes));
    };

    Pipeline run(zolfgsttest::decodePipeline(file, "factor=8"));
    ASSERT_TRUE(run.preroll());
    PipelineResult result;
    std::uint64_t target = 0;
    for (std::uint64_t superFrame : {17, 2, 3, 11, 10}) {
        target = superFrame * perSuperFrame + 1000 * superFrame + 1;
        SCOPED_TRACE(target);
        ASSERT_TRUE(run.seek(static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                             GST_FORMAT_DEFAULT, static_cast<gint64>(target)));
        run.play(result, 1);
        ASSERT_EQ(result.error, "");
        ASSERT_FALSE(result.buffers.empty());
        EXPECT_EQ(result.buffers.back().pts, timeAt8(target));
        const std::uint64_t end = (superFrame + 1) * perSuperFrame;
        EXPECT_TRUE(Bytes(result.data.end() - static_cast<std::ptrdiff_t>(result.buffers.back().bytes),
                          result.data.end()) == bytesFrom(target, end));
    }
    PipelineResult rest;
    run.play(rest);
    EXPECT_EQ(rest.error, "");
    EXPECT_TRUE(rest.reachedEos);
    EXPECT_TRUE(rest.data == bytesFrom(11 * perSuperFrame, decoded.size() / frameBytes));
}

} // namespace
