// A pipeline stopped to READY or NULL and started again plays its stream
// from the start once more, whatever the last run did: played to the end,
// stopped part way, sought, or met a bad super-frame. The pipelines are made
// by gst_parse_launch, which links zolfdec's source pad when it first
// appears and never again, as gst-launch-1.0 does.
#include <gtest/gtest.h>

#include "gst/tests/pipeline_run.h"
#include "gst/tests/stream_fixtures.h"

namespace {

using zolfgsttest::Pipeline;
using zolfgsttest::PipelineResult;
using zolftest::Bytes;

// Eight super-frames of 512 samples at factor 2, stereo at 32 bits.
constexpr std::uint64_t superFrameSamples = 512;
constexpr std::size_t frameBytes = 8;

struct RestartCase {
    const char* name;
    GstState stopAt;
    // Buffers the run before the stop takes; SIZE_MAX: to the end.
    std::size_t buffersBeforeStop;
    // The super-frame a run seeks to after its preroll; -1: no seek.
    int seekBeforeStop;
    int seekAfterRestart;
};

const RestartCase restartCases[] = {
    {"readyAfterTheEnd", GST_STATE_READY, SIZE_MAX, -1, -1},
    {"readyPartWay", GST_STATE_READY, 2, -1, -1},
    {"nullPartWay", GST_STATE_NULL, 2, -1, -1},
    {"readyAfterASeek", GST_STATE_READY, 1, 5, -1},
    {"nullAfterASeek", GST_STATE_NULL, SIZE_MAX, 5, -1},
    {"readyThenASeek", GST_STATE_READY, 2, -1, 3},
    {"nullAfterASeekThenAnother", GST_STATE_NULL, 1, 6, 2},
};

class ZolfDecRestart : public testing::TestWithParam<RestartCase> {
protected:
    static void SetUpTestSuite()
    {
        zolftest::RandomStreamOptions options;
        options.superFrames = 8;
        file = zolfgsttest::writeStream(options, "restart.wav");
        decoded = zolfgsttest::coreBytes(file, 2, 32);
    }

    static Bytes decodedFrom(int superFrame)
    {
        return Bytes(decoded.begin() + static_cast<std::ptrdiff_t>(superFrame * superFrameSamples * frameBytes),
                     decoded.end());
    }

    // Prerolls and seeks to `superFrame` when it is not -1.
    static void startAt(Pipeline& run, int superFrame)
    {
        if (superFrame < 0)
            return;
        ASSERT_TRUE(run.preroll());
        ASSERT_TRUE(run.seek(GST_SEEK_FLAG_FLUSH, GST_FORMAT_DEFAULT,
                             static_cast<gint64>(static_cast<std::uint64_t>(superFrame) * superFrameSamples)));
    }

    static inline std::filesystem::path file;
    static inline Bytes decoded;
};

TEST_P(ZolfDecRestart, PlaysFromTheStartAgain)
{
    const RestartCase& c = GetParam();
    Pipeline run(zolfgsttest::decodePipeline(file, "factor=2"));
    // Stopped and started twice, so that a second restart meets what the
    // first one left.
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        startAt(run, c.seekBeforeStop);
        PipelineResult before;
        run.play(before, c.buffersBeforeStop);
        ASSERT_EQ(before.error, "");
        ASSERT_FALSE(before.buffers.empty());
        ASSERT_TRUE(run.stop(c.stopAt));

        startAt(run, c.seekAfterRestart);
        const PipelineResult after = run.playToTheEnd();
        EXPECT_EQ(after.error, "");
        EXPECT_TRUE(after.reachedEos);
        const int first = c.seekAfterRestart < 0 ? 0 : c.seekAfterRestart;
        ASSERT_FALSE(after.buffers.empty());
        EXPECT_TRUE(after.buffers.front().discont);
        EXPECT_EQ(after.buffers.front().offset, first * superFrameSamples);
        EXPECT_TRUE(after.data == decodedFrom(first)) << after.data.size() << " bytes";
        ASSERT_TRUE(run.stop(c.stopAt));
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, ZolfDecRestart, testing::ValuesIn(restartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that ended at a bad super-frame leaves nothing of it behind: the
// next run pushes the good super-frame before it and names it again.
TEST(ZolfDecRestartAfterAnError, MeetsTheSameBadSuperFrameAgain)
{
    const auto file = zolfgsttest::corpusDirectory() / "decode-domain-outside-frame.wav";
    const Bytes good = zolfgsttest::coreBytes(file, 1, 32);
    ASSERT_FALSE(good.empty());
    Pipeline run(zolfgsttest::decodePipeline(file, "factor=1"));
    for (const GstState stopAt : {GST_STATE_READY, GST_STATE_NULL, GST_STATE_READY}) {
        const PipelineResult result = run.playToTheEnd();
        EXPECT_EQ(result.error.rfind("Super-frame 1 cannot be decoded", 0), 0u) << result.error;
        EXPECT_TRUE(result.data == good);
        ASSERT_TRUE(run.stop(stopAt));
    }
}

} // namespace
