// Seeks past 2^31 and 2^32 output frames: each resumes at the super-frame
// that holds its target, or accurately at the target, with the timestamps
// and offsets of that frame and the samples libzolf reads there from the
// start of the super-frame on; duration and position count past 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "gst/tests/pipeline_run.h"
#include "tests/support/long_stream.h"
#include "zolf/zolf.h"

namespace {

using zolfgsttest::Pipeline;
using zolfgsttest::PipelineResult;
using zolftest::Bytes;

// The stream's default factor, at which positions 2^31 and 2^32 frames
// apart hold different samples: a seek cut to 32 bits shows in them.
constexpr std::int64_t factor = 1 << 17;
constexpr gint rate = static_cast<gint>(zolftest::past32BitsStream.sampleRate * factor);
constexpr std::int64_t superFrameFrames = zolftest::longStreamBaseFramesPerSuperFrame * factor; // 2^20
constexpr std::int64_t totalFrames = static_cast<std::int64_t>(zolftest::past32BitsStream.recordedFrames) * factor;
constexpr std::int64_t lastSuperFrame = (zolftest::past32BitsStream.superFrames - 1) * superFrameFrames;
// Two 16-bit channels, pushed as 32 bits.
constexpr std::int64_t frameBytes = 8;
constexpr std::int64_t two31 = std::int64_t{1} << 31;
constexpr std::int64_t two32 = std::int64_t{1} << 32;

GstClockTime timeOf(std::int64_t frame) { return gst_util_uint64_scale(static_cast<guint64>(frame), GST_SECOND, rate); }

struct DecoderClose {
    void operator()(zolf_decoder* decoder) const { zolf_decoder_close(decoder); }
};

class GstLongStream : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file = new std::string(
            zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::longStream(zolftest::past32BitsStream)),
                                    "long.wav")
                .string());
    }
    static void TearDownTestSuite() { delete file; }

    // What the C API reads of frames first ... end - 1, read on from the
    // start of the super-frame that holds `first`.
    static Bytes libraryFrames(std::int64_t first, std::int64_t end)
    {
        zolf_decode_options options;
        zolf_decode_options_init(&options);
        options.factor = static_cast<int>(factor);
        options.threads = 1;
        const std::unique_ptr<zolf_decoder, DecoderClose> decoder(zolf_decoder_open(file->c_str(), &options, nullptr));
        EXPECT_NE(decoder, nullptr) << zolf_last_error();
        if (decoder == nullptr)
            return {};
        const std::int64_t start = first - first % superFrameFrames;
        Bytes bytes(static_cast<std::size_t>((end - start) * frameBytes));
        EXPECT_EQ(zolf_decoder_seek(decoder.get(), start), 0) << zolf_last_error();
        EXPECT_EQ(zolf_decoder_read_pcm(decoder.get(), bytes.data(), end - start), end - start) << zolf_last_error();
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>((first - start) * frameBytes), bytes.end());
    }

    // The rate asked for, as libzolf turns it into the factor. The sink
    // holds one buffer, so that the stream of some 2^35 frames is decoded
    // no further ahead than that.
    static std::string pipeline()
    {
        return "filesrc location=\"" + *file + "\" ! zolfdec rate=" + std::to_string(rate) +
               " ! appsink name=out sync=false max-buffers=1";
    }

    static std::string* file;
};

std::string* GstLongStream::file = nullptr;

TEST_F(GstLongStream, DurationAndPositionCountPast32Bits)
{
    Pipeline run(pipeline());
    ASSERT_TRUE(run.preroll());
    EXPECT_EQ(run.duration(GST_FORMAT_DEFAULT), totalFrames);
    EXPECT_EQ(run.duration(GST_FORMAT_TIME), static_cast<gint64>(timeOf(totalFrames)));

    const auto accurate = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    ASSERT_TRUE(run.seek(accurate, GST_FORMAT_DEFAULT, two32 + 5));
    // Prerolled: the rest of the super-frame that starts at 2^32 pushed.
    gint64 position = -1;
    ASSERT_TRUE(gst_element_query_position(run.get(), GST_FORMAT_DEFAULT, &position));
    EXPECT_EQ(position, two32 + superFrameFrames);
}

TEST_F(GstLongStream, SeeksPast31And32BitsResumeWithTheLibrarysFrames)
{
    struct Case {
        const char* name;
        bool accurate;
        GstFormat format;
        std::int64_t target;
        std::int64_t resumesAt;
    };
    const Case cases[] = {
        {"just below 2^31, accurate", true, GST_FORMAT_DEFAULT, two31 - 1, two31 - 1},
        {"past 2^31, in time", false, GST_FORMAT_TIME, two31 + 3 * superFrameFrames + 5, two31 + 3 * superFrameFrames},
        {"just below 2^32, accurate, in time", true, GST_FORMAT_TIME, two32 - 10, two32 - 10},
        {"past 2^32", false, GST_FORMAT_DEFAULT, two32 + factor + 1, two32},
        // Two blocks of `factor` frames in.
        {"past 2^32, accurate", true, GST_FORMAT_DEFAULT, two32 + 2 * factor - 1, two32 + 2 * factor - 1},
        {"into the last super-frame, accurate", true, GST_FORMAT_DEFAULT, lastSuperFrame + 3, lastSuperFrame + 3},
    };
    Pipeline run(pipeline());
    ASSERT_TRUE(run.preroll());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto flags = GST_SEEK_FLAG_FLUSH;
        if (c.accurate)
            flags = static_cast<GstSeekFlags>(flags | GST_SEEK_FLAG_ACCURATE);
        const gint64 start = c.format == GST_FORMAT_TIME ? static_cast<gint64>(timeOf(c.target)) : c.target;
        ASSERT_TRUE(run.seek(flags, c.format, start));
        PipelineResult result;
        run.play(result, 1);
        ASSERT_EQ(result.error, "");
        ASSERT_EQ(result.buffers.size(), 1u);
        const auto& first = result.buffers.front();
        EXPECT_EQ(first.pts, timeOf(c.resumesAt));
        EXPECT_EQ(first.offset, static_cast<std::uint64_t>(c.resumesAt));
        EXPECT_EQ(first.segmentStart, timeOf(c.resumesAt));
        EXPECT_TRUE(first.discont);
        // To the end of the super-frame, or of the stream.
        const std::int64_t end = std::min(c.resumesAt - c.resumesAt % superFrameFrames + superFrameFrames, totalFrames);
        EXPECT_TRUE(result.data == libraryFrames(c.resumesAt, end)) << result.data.size() << " bytes";
    }
}

TEST_F(GstLongStream, ASeekToTheEndEndsTheStream)
{
    Pipeline run(pipeline());
    ASSERT_TRUE(run.preroll());
    ASSERT_TRUE(run.seek(static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_FORMAT_DEFAULT,
                         totalFrames));
    const PipelineResult result = run.playToTheEnd();
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.reachedEos);
    EXPECT_TRUE(result.buffers.empty());
}

} // namespace
