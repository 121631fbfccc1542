// zolf decode of a stream past 2^32 output frames: what it writes there is
// what libzolf reads after a seek to the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/long_stream.h"
#include "zolf/zolf.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZOLF_LONG_DECODE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZOLF_LONG_DECODE_SANITIZED 1
#endif
#endif

constexpr std::int64_t factor = zolftest::past32BitsFactor;
constexpr std::int64_t spanFrames = 64;

// Frames just before and after 2^31 and 2^32, at super-frame starts and
// inside them, and the last ones.
std::vector<std::int64_t> probedFrames(std::int64_t total)
{
    const std::int64_t superFrame = zolftest::longStreamBaseFramesPerSuperFrame * factor;
    return {0,
            (std::int64_t{1} << 31) - 3,
            std::int64_t{1} << 31,
            (std::int64_t{1} << 31) / superFrame * superFrame + 12345,
            (std::int64_t{1} << 32) - spanFrames / 2,
            (std::int64_t{1} << 32) + 7,
            total - spanFrames};
}

std::vector<std::uint8_t> libraryReads(const std::string& file, std::int64_t frame)
{
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    options.factor = static_cast<int>(factor);
    zolf_decoder* decoder = zolf_decoder_open(file.c_str(), &options, nullptr);
    std::vector<std::uint8_t> bytes(spanFrames);
    EXPECT_EQ(zolf_decoder_seek(decoder, frame), 0);
    EXPECT_EQ(zolf_decoder_read_pcm(decoder, bytes.data(), spanFrames), spanFrames);
    zolf_decoder_close(decoder);
    return bytes;
}

// The offset of the samples in the WAVE or RF64 header at the start of a
// decode written to a stream.
std::size_t samplesStart(const std::vector<std::uint8_t>& head)
{
    for (std::size_t at = 12; at + 8 <= head.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, head.data() + at + 4, 4);
        if (std::memcmp(head.data() + at, "data", 4) == 0)
            return at + 8;
        at += 8 + size + (size & 1);
    }
    return 0;
}

TEST(ZolfCliLongStream, DecodesPast2To32FramesWhatTheLibraryReadsThere)
{
#ifdef ZOLF_LONG_DECODE_SANITIZED
    GTEST_SKIP() << "4 GiB of decoding takes minutes under a sanitizer";
#endif
    zolftest::LongStreamOptions options = zolftest::past32BitsStream;
    options.mono8 = true;
    const std::string file =
        zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::longStream(options)), "long8.wav").string();
    const std::int64_t total = static_cast<std::int64_t>(options.recordedFrames) * factor;
    ASSERT_GT(total, std::int64_t{1} << 32);

    // Read as it is written: the 4 GiB of samples pass through a pipe.
    const std::string command =
        std::string("'") + ZOLF_BINARY + "' decode -q '" + file + "' --factor " + std::to_string(factor) + " -o -";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::uint8_t> head(4096);
    ASSERT_EQ(std::fread(head.data(), 1, head.size(), pipe), head.size());
    const std::size_t start = samplesStart(head);
    ASSERT_NE(start, 0u);

    const std::vector<std::int64_t> frames = probedFrames(total);
    std::vector<std::vector<std::uint8_t>> written(frames.size());
    std::vector<std::uint8_t> buffer(1 << 20);
    std::int64_t position = -static_cast<std::int64_t>(start); // of head[0] in the samples
    std::int64_t read = static_cast<std::int64_t>(head.size());
    const std::uint8_t* chunk = head.data();
    for (;;) {
        // A byte a frame: keep what of the chunk falls in each span.
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::int64_t from = std::max(frames[i], position);
            const std::int64_t to = std::min(frames[i] + spanFrames, position + read);
            if (from < to)
                written[i].insert(written[i].end(), chunk + (from - position), chunk + (to - position));
        }
        position += read;
        read = static_cast<std::int64_t>(std::fread(buffer.data(), 1, buffer.size(), pipe));
        chunk = buffer.data();
        if (read == 0)
            break;
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(position, total);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(written[i], libraryReads(file, frames[i])) << "at frame " << frames[i];
}

} // namespace
