// Output positions past 2^31 and 2^32 frames through the C API: every seek
// lands on its exact frame of the right super-frame, and tell and frames
// count on in 64 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/long_stream.h"
#include "tests/support/zolf_file_builder.h"
#include "zolf/zolf.h"

namespace {

using zolftest::longStreamChannels;

constexpr std::int64_t factor = zolftest::past32BitsFactor;
constexpr std::int64_t superFrameFrames = zolftest::longStreamBaseFramesPerSuperFrame * factor; // 2^17
// 2^32 / 2^17 super-frames, and eight more after them; the recorded length
// ends three base-rate frames before the last one does.
constexpr std::uint32_t superFrames = zolftest::past32BitsStream.superFrames;
constexpr std::uint64_t recordedBaseFrames = zolftest::past32BitsStream.recordedFrames;
constexpr std::int64_t totalFrames = static_cast<std::int64_t>(recordedBaseFrames) * factor;
constexpr std::int64_t readFrames = 20000; // longer than a block of `factor` frames

class LongStream : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file = new std::string(
            zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::longStream(zolftest::past32BitsStream)),
                                    "long.wav")
                .string());
    }
    static void TearDownTestSuite() { delete file; }

    static zolf_decoder* open(int threads)
    {
        zolf_decode_options options;
        zolf_decode_options_init(&options);
        options.factor = factor;
        options.threads = threads;
        return zolf_decoder_open(file->c_str(), &options, nullptr);
    }

    static std::string* file;
};

std::string* LongStream::file = nullptr;

// What output frame `frame` holds, as 32-bit samples of the 16-bit stream.
std::int32_t expectedSample(std::uint32_t channel, std::int64_t frame)
{
    return zolftest::longStreamSample(channel, static_cast<std::uint64_t>(frame / factor)) * 65536;
}

std::vector<std::int32_t> readAt(zolf_decoder* decoder, std::int64_t frame, std::int64_t frames)
{
    std::vector<std::int32_t> samples(static_cast<std::size_t>(frames * longStreamChannels));
    EXPECT_EQ(zolf_decoder_seek(decoder, frame), 0) << zolf_last_error();
    EXPECT_EQ(zolf_decoder_tell(decoder), frame);
    const std::int64_t got = zolf_decoder_read_s32(decoder, samples.data(), frames);
    EXPECT_GE(got, 0) << zolf_last_error();
    samples.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0) * longStreamChannels));
    return samples;
}

TEST_F(LongStream, TheLengthCountsPast32Bits)
{
    zolf_decoder* decoder = open(1);
    ASSERT_NE(decoder, nullptr) << zolf_last_error();
    zolf_stream_info info{};
    ASSERT_EQ(zolf_decoder_info(decoder, &info), 0);
    EXPECT_EQ(info.frames, totalFrames);
    EXPECT_EQ(info.super_frames, superFrames);
    EXPECT_EQ(info.frames_per_super_frame, superFrameFrames);
    EXPECT_EQ(info.output_rate, factor);
    zolf_decoder_close(decoder);
}

TEST_F(LongStream, SeeksPast31And32BitsLandOnTheirFrame)
{
    constexpr std::int64_t two31 = std::int64_t{1} << 31;
    constexpr std::int64_t two32 = std::int64_t{1} << 32;
    const std::int64_t lastSuperFrame = (superFrames - 1) * superFrameFrames;
    const std::int64_t positions[] = {
        two31 - 1, two31, two31 + 1,
        two31 + (1 << 20) + 5,      // inside a super-frame; the read crosses a block
        two32 - 10,                 // the read crosses into the super-frame at 2^32
        two32, two32 + factor - 1, two32 + factor,
        lastSuperFrame + 3,
        totalFrames - 5,            // the read ends with the stream
        totalFrames,                // the end: nothing to read
    };
    for (const int threads : {1, 3}) {
        zolf_decoder* decoder = open(threads);
        ASSERT_NE(decoder, nullptr) << zolf_last_error();
        for (const std::int64_t position : positions) {
            SCOPED_TRACE("frame " + std::to_string(position) + ", threads " + std::to_string(threads));
            const std::int64_t expectedFrames = std::min(readFrames, totalFrames - position);
            const std::vector<std::int32_t> got = readAt(decoder, position, readFrames);
            ASSERT_EQ(static_cast<std::int64_t>(got.size()), expectedFrames * longStreamChannels);
            EXPECT_EQ(zolf_decoder_tell(decoder), position + expectedFrames);
            for (std::int64_t i = 0; i < expectedFrames; ++i) {
                for (std::uint32_t c = 0; c < longStreamChannels; ++c)
                    ASSERT_EQ(got[static_cast<std::size_t>(i * longStreamChannels + c)],
                              expectedSample(c, position + i))
                        << "frame " << position + i << ", channel " << c;
            }

            // The same frames read on from the start of their super-frame.
            const std::int64_t start = position / superFrameFrames * superFrameFrames;
            const std::vector<std::int32_t> fromStart = readAt(decoder, start, position - start + expectedFrames);
            ASSERT_GE(fromStart.size(), got.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), fromStart.end() - static_cast<std::ptrdiff_t>(got.size())));
        }
        EXPECT_EQ(zolf_decoder_seek(decoder, totalFrames + 1), -1);
        EXPECT_EQ(zolf_decoder_status(decoder), ZOLF_ERROR_SEEK);
        zolf_decoder_close(decoder);
    }
}

} // namespace
