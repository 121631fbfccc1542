// The length our encoder records after FIND: honoured by the handle
// operations and the whole-super-frame decoder when it fits the stream,
// ignored otherwise, and absent from other encoders' streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "decoding/indexed_decoder.h"
#include "format/length_chunk.h"
#include "platform/file.h"
#include "stream/decoder_handle.h"
#include "stream/stream_parser.h"
#include "stream/true_length.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using namespace zolftest;

// Three super-frames of 4 x 64 samples: 768 base-rate samples per channel.
constexpr std::uint64_t wholeSamples = 768;

struct Marker {
    const char* name;
    Bytes tail;                           // after the FIND body (its pad byte included)
    std::optional<std::uint64_t> at1x;    // the samples it gives at factor 1, 2, 4; none: every whole one
    std::optional<std::uint64_t> at2x;
    std::optional<std::uint64_t> at4x;
    bool ignored;
};

Bytes lengthChunk(std::uint64_t frames, std::uint32_t rate, std::uint32_t size = zolf::lengthChunkSize)
{
    Bytes bytes;
    appendId(bytes, "ZLEN");
    appendU32(bytes, size);
    appendU64(bytes, frames);
    appendU32(bytes, rate);
    bytes.resize(zolf::chunkHeaderBytes + size, 0);
    return bytes;
}

ZolfFileLayout markedStream(const Bytes& tail)
{
    ZolfFileLayout layout = randomStream(RandomStreamOptions{});
    std::uint64_t findSize = 0;
    for (const Bytes& superFrame : layout.superFrames)
        findSize += superFrame.size();
    if (findSize % 2 == 1 && !tail.empty())
        layout.trailing.push_back(0);
    layout.trailing.insert(layout.trailing.end(), tail.begin(), tail.end());
    return layout;
}

class TrueLength : public testing::TestWithParam<Marker> {};

TEST_P(TrueLength, EndsTheOutputOnlyWhenItFitsTheStream)
{
    const Marker& m = GetParam();
    const auto plain = writeTempFile(buildZolfFile(markedStream({})), std::string(m.name) + "-plain.wav");
    const auto marked = writeTempFile(buildZolfFile(markedStream(m.tail)), std::string(m.name) + ".wav");

    platform::File file(marked);
    const StreamHeader header = parseStreamHeader(file);
    ASSERT_EQ(header.valid, 1);
    EXPECT_EQ(header.trueLengthIgnored, m.ignored ? 1 : 0);

    const std::optional<std::uint64_t> expected[] = {m.at1x, m.at2x, m.at4x};
    for (int i = 0; i < 3; ++i) {
        const int factor = 1 << i;
        const std::uint64_t samples = expected[i].value_or(wholeSamples * factor);
        const Bytes all = decodeAll(plain, factor, 16, 16, 1000);
        const Bytes cut = decodeAll(marked, factor, 16, 16, 1000);
        ASSERT_EQ(cut.size(), samples * 2 * 2) << "factor " << factor;
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), all.begin())) << "factor " << factor;

        IReader* handle = nullptr;
        openDecoder(marked, factor, 16, 16, &handle);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->getTotalSamples(), static_cast<std::int64_t>(samples));
        closeDecoder(handle);

        // The decoder by index ends its last super-frame at the same sample.
        zolf::IndexedDecoder decoder(marked, header, static_cast<std::uint32_t>(factor), 16);
        const zolf::OutputGeometry& geometry = decoder.geometry();
        EXPECT_EQ(geometry.totalSamples(), samples);
        Bytes joined;
        Bytes superFrame(geometry.superFrameBytes());
        for (std::uint64_t k = 0; k < geometry.superFrameCount(); ++k) {
            ASSERT_EQ(decoder.decode(k, superFrame.data()), ZOLFover::DecodeFault::none) << "super-frame " << k;
            joined.insert(joined.end(), superFrame.begin(), superFrame.begin() + geometry.superFrameBytesAt(k));
        }
        EXPECT_EQ(joined, cut) << "factor " << factor;
    }
}

const Marker markers[] = {
    {"none", {}, {}, {}, {}, false},
    {"another_chunk", [] { Bytes b; appendId(b, "LIST"); appendU32(b, 4); appendId(b, "INFO"); return b; }(), {}, {}, {},
     false},
    {"in_the_last_super_frame", lengthChunk(600, 44100), 600, 1200, 2400, false},
    {"every_whole_sample", lengthChunk(wholeSamples, 44100), 768, 1536, 3072, false},
    // Counted at a master's 176.4 kHz: each output rate rounds up.
    {"at_four_times_the_rate", lengthChunk(2401, 176400), 601, 1201, 2401, false},
    {"one_past_the_end", lengthChunk(wholeSamples + 1, 44100), {}, {}, {}, true},
    {"last_super_frame_unused", lengthChunk(512, 44100), {}, {}, {}, true},
    {"rate_not_a_power_of_two_multiple", lengthChunk(600, 48000), {}, {}, {}, true},
    {"zero_frames", lengthChunk(0, 44100), {}, {}, {}, true},
    {"wrong_size", lengthChunk(600, 44100, 16), {}, {}, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Markers, TrueLength, testing::ValuesIn(markers),
                         [](const testing::TestParamInfo<Marker>& info) { return std::string(info.param.name); });

// A chunk cut short by the end of the file is no length at all.
TEST(TrueLengthChunk, CutShortIsAbsent)
{
    Bytes tail = lengthChunk(600, 44100);
    tail.resize(tail.size() - 1);
    const auto file = writeTempFile(buildZolfFile(markedStream(tail)), "length-cut-short.wav");
    EXPECT_EQ(decodeAll(file, 1, 16, 16).size(), wholeSamples * 2 * 2);
}

} // namespace
