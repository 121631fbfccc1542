// The sample-format reader: super-frames located through the MAP, anchor
// samples from the data chunk, quantized and interleaved PCM served one
// super-frame at a time, and seeking to super-frame boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/stream_parser.h"
#include "stream/zolf_over_wave.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using namespace zolftest;
using ZOLFover::DecodeFault;
using Reader16 = ZOLFoverWAVE<short, short>;

StreamHeader headerOf(const std::filesystem::path& path)
{
    platform::File file(path);
    return parseStreamHeader(file);
}

template <typename In, typename Out>
std::unique_ptr<ZOLFoverWAVE<In, Out>> openReader(const std::filesystem::path& path, std::uint32_t upsampleFactor,
                                                   unsigned bitsPerSample)
{
    const StreamHeader header = headerOf(path);
    EXPECT_EQ(header.valid, 1);
    return std::make_unique<ZOLFoverWAVE<In, Out>>(
        header, path, zolf::decoderParametersFor(header, upsampleFactor, bitsPerSample));
}

Bytes pcm(const std::vector<std::int32_t>& values, unsigned bytesPerSample)
{
    Bytes out;
    for (std::int32_t v : values)
        appendSample(out, v, 8 * bytesPerSample);
    return out;
}

// What an all-flat channel decodes to: each block holds its offset over
// 2^e base-rate samples, that is 2^e x U output samples.
std::vector<std::int32_t> flatChannel(const std::vector<std::int32_t>& offsets, const std::vector<unsigned>& exponents,
                                      std::uint32_t upsampleFactor)
{
    std::vector<std::int32_t> out;
    for (std::size_t k = 0; k < exponents.size(); ++k)
        out.insert(out.end(), (std::size_t{1} << exponents[k]) * upsampleFactor, offsets[k]);
    return out;
}

std::vector<std::int32_t> interleave(const std::vector<std::vector<std::int32_t>>& channels)
{
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            out.push_back(channel[i]);
    return out;
}

// Three super-frames of one 16-bit channel, F = 2, N = 4, every block flat.
// Anchor i of super-frame k is 100k + i, so every output sample tells which
// super-frame and which block it came from.
struct FlatStream {
    static constexpr std::uint32_t framesPerSuperFrame = 2;
    static constexpr std::uint32_t samplesPerFrame = 4;
    static constexpr std::uint32_t base = framesPerSuperFrame * samplesPerFrame;
    // Block exponents of each super-frame; each frame of 4 is tiled exactly.
    std::vector<std::vector<unsigned>> exponents = {{0, 0, 1, 2}, {2, 0, 0, 1}, {1, 1, 1, 0, 0}};
    std::vector<std::int32_t> anchors;

    FlatStream()
    {
        for (std::int32_t k = 0; k < 3; ++k)
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(base); ++i)
                anchors.push_back(100 * k + i);
    }

    Bytes superFrame(std::size_t k) const
    {
        std::vector<BlockFields> blocks;
        for (unsigned e : exponents[k])
            blocks.push_back(flatBlock(e));
        return packSuperFrame({blocks}, 16);
    }

    ZolfFileLayout fixture() const
    {
        ZolfFileLayout s;
        s.framesPerSuperFrame = framesPerSuperFrame;
        s.samplesPerFrame = samplesPerFrame;
        s.anchors = anchors;
        for (std::size_t k = 0; k < exponents.size(); ++k)
            s.superFrames.push_back(superFrame(k));
        return s;
    }

    // The offsets are the anchors at each block's first base-rate position.
    Bytes expected(std::size_t k, std::uint32_t upsampleFactor = 1) const
    {
        std::vector<std::int32_t> offsets;
        std::uint32_t position = 0;
        for (unsigned e : exponents[k]) {
            offsets.push_back(anchors[k * base + position]);
            position += 1u << e;
        }
        return pcm(flatChannel(offsets, exponents[k], upsampleFactor), 2);
    }
};

std::filesystem::path writeFlatStream(const std::string& name)
{
    return writeTempFile(buildZolfFile(FlatStream().fixture()), name);
}

Bytes readOnce(IReader& reader, std::int32_t count)
{
    Bytes buffer(static_cast<std::size_t>(count) + 8, 0xCC);
    const std::int32_t got = reader.read(buffer.data(), count);
    if (got < 0)
        return {};
    EXPECT_LE(got, count);
    // Nothing beyond what was reported is written.
    for (std::size_t i = static_cast<std::size_t>(got); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0xCC) << "byte " << i;
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

TEST(ZOLFoverWAVE, DeliversEachSuperFrameWholeThenEnds)
{
    const FlatStream stream;
    auto reader = openReader<short, short>(writeFlatStream("flat.wav"), 1, 16);
    ASSERT_TRUE(reader->isOpen());
    EXPECT_EQ(reader->getSuperFrameCount(), 3u);
    EXPECT_EQ(reader->getTotalSamples(), 24);

    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(reader->getSuperFrameIndex(), k);
        EXPECT_EQ(readOnce(*reader, 1000), stream.expected(k));
        EXPECT_EQ(reader->getLastFault(), DecodeFault::none);
    }
    std::uint8_t buffer[64];
    EXPECT_EQ(reader->read(buffer, 64), -1);
    EXPECT_EQ(reader->getLastFault(), DecodeFault::endOfStream);
    EXPECT_EQ(reader->read(buffer, 64), -1);
}

TEST(ZOLFoverWAVE, ReadLargerThanTheRemainderReturnsOnlyTheRemainder)
{
    const FlatStream stream;
    auto reader = openReader<short, short>(writeFlatStream("flat.wav"), 1, 16);
    const Bytes first = stream.expected(0);
    const Bytes second = stream.expected(1);

    EXPECT_EQ(readOnce(*reader, 5), Bytes(first.begin(), first.begin() + 5));
    EXPECT_EQ(readOnce(*reader, 1000), Bytes(first.begin() + 5, first.end()));
    EXPECT_EQ(readOnce(*reader, 3), Bytes(second.begin(), second.begin() + 3));
    EXPECT_EQ(readOnce(*reader, 13), Bytes(second.begin() + 3, second.end()));
    EXPECT_EQ(readOnce(*reader, 16), stream.expected(2));
}

TEST(ZOLFoverWAVE, ReadWithNothingToFillReturnsZeroAndDecodesNothing)
{
    const FlatStream stream;
    auto reader = openReader<short, short>(writeFlatStream("flat.wav"), 1, 16);
    std::uint8_t buffer[4];
    EXPECT_EQ(reader->read(nullptr, 16), 0);
    EXPECT_EQ(reader->read(buffer, 0), 0);
    EXPECT_EQ(reader->read(buffer, -3), 0);
    EXPECT_EQ(readOnce(*reader, 1000), stream.expected(0));
}

TEST(ZOLFoverWAVE, SeekMovesToTheStartOfTheSuperFrameHoldingThePosition)
{
    struct SeekCase {
        std::int64_t position;
        std::int64_t landsAt;
        int superFrame; // -1: the next read ends the stream
    };
    // Super-frames of 8 output samples; the stream ends at 24.
    const SeekCase cases[] = {
        {0, 0, 0},   {7, 0, 0},     {8, 8, 1},       {15, 8, 1},         {16, 16, 2},
        {23, 16, 2}, {24, 24, -1},  {1000, 1000, -1}, {INT32_MAX, INT32_MAX - 7, -1},
        {std::int64_t{1} << 32, std::int64_t{1} << 32, -1}, {INT64_MAX, INT64_MAX - 7, -1},
        {-5, 0, 0}, // before the start: the start
        {INT64_MIN, 0, 0},
    };
    const FlatStream stream;
    auto reader = openReader<short, short>(writeFlatStream("flat.wav"), 1, 16);
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.position);
        // Leave another super-frame partly delivered first.
        reader->seek(8);
        ASSERT_EQ(readOnce(*reader, 3).size(), 3u);

        EXPECT_EQ(reader->seek(c.position), c.landsAt);
        if (c.superFrame < 0) {
            std::uint8_t buffer[16];
            EXPECT_EQ(reader->read(buffer, 16), -1);
            EXPECT_EQ(reader->read(buffer, 16), -1);
        } else {
            EXPECT_EQ(readOnce(*reader, 1000), stream.expected(static_cast<std::size_t>(c.superFrame)));
        }
    }
}

// By index, in any order, into the caller's buffer: exactly one
// super-frame's bytes, and the reader's own position is left alone.
TEST(ZOLFoverWAVE, DecodesAnySuperFrameByIndexIntoTheCallersBuffer)
{
    const FlatStream stream;
    auto reader = openReader<short, short>(writeFlatStream("flat.wav"), 2, 16);
    ISuperFrameReader& byIndex = *reader;
    const std::uint32_t bytes = byIndex.getOutputGeometry().superFrameBytes();
    ASSERT_EQ(bytes, stream.expected(0, 2).size());
    for (const std::uint64_t k : {2u, 0u, 1u, 2u}) {
        SCOPED_TRACE(k);
        Bytes buffer(bytes + 8, 0xCC);
        ASSERT_EQ(byIndex.decodeSuperFrameAt(k, buffer.data()), DecodeFault::none);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + bytes), stream.expected(k, 2));
        EXPECT_EQ(Bytes(buffer.begin() + bytes, buffer.end()), Bytes(8, 0xCC));
    }
    Bytes buffer(bytes);
    for (const std::uint64_t k : {std::uint64_t{3}, std::uint64_t{1} << 32, UINT64_MAX})
        EXPECT_EQ(byIndex.decodeSuperFrameAt(k, buffer.data()), DecodeFault::endOfStream) << k;
    EXPECT_EQ(byIndex.decodeSuperFrameAt(0, nullptr), DecodeFault::decodingError);
    EXPECT_EQ(reader->getSuperFrameIndex(), 0u);
    EXPECT_EQ(readOnce(*reader, 1 << 12), stream.expected(0, 2));
}

TEST(ZOLFoverWAVE, UpsamplingStretchesBlocksAndPositions)
{
    const FlatStream stream;
    const auto path = writeFlatStream("flat.wav");
    for (std::uint32_t factor : {1u, 2u, 4u}) {
        SCOPED_TRACE(factor);
        auto reader = openReader<short, short>(path, factor, 16);
        const auto s = static_cast<std::int64_t>(FlatStream::base * factor);
        EXPECT_EQ(reader->getTotalSamples(), 3 * s);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(readOnce(*reader, 1 << 12), stream.expected(k, factor)) << k;
        EXPECT_EQ(reader->seek(2 * s - 1), s);
        EXPECT_EQ(readOnce(*reader, 1 << 12), stream.expected(1, factor));
    }
}

TEST(ZOLFoverWAVE, InterleavesChannelsFrameByFrame)
{
    // Three channels, no mixing: channel 0 from the anchors, 1 and 2 from
    // their stored offsets.
    ZolfFileLayout fixture;
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 4;
    fixture.channelCount = 3;
    fixture.mixingMode = 2;
    fixture.anchors = {11, 12, 13, 14};
    fixture.superFrames = {packSuperFrame({{flatBlock(1), flatBlock(0), flatBlock(0)},
                                        {flatBlock(2, -300)},
                                        {flatBlock(0, 7), flatBlock(1, -8), flatBlock(0, 32767)}},
                                       16)};
    const auto path = writeTempFile(buildZolfFile(fixture), "three.wav");
    for (std::uint32_t factor : {1u, 2u}) {
        SCOPED_TRACE(factor);
        auto reader = openReader<short, short>(path, factor, 16);
        const auto expected = interleave({flatChannel({11, 13, 14}, {1, 0, 0}, factor),
                                          flatChannel({-300}, {2}, factor),
                                          flatChannel({7, -8, 32767}, {0, 1, 0}, factor)});
        EXPECT_EQ(readOnce(*reader, 1000), pcm(expected, 2));
    }
}

// Eight one-sample transformed blocks of an 8-bit channel take 24 bytes,
// more than one stored sample per output sample at factors 1 and 2 (8 and
// 16 bytes). The super-frame decodes at every factor all the same; at the
// base rate each block ends at its offset, the data chunk's sample.
TEST(ZOLFoverWAVE, TheDensestSuperFrameDecodesAtEveryFactor)
{
    ZolfFileLayout fixture;
    fixture.bitsPerSample = 8;
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 8;
    fixture.anchors = {10, 200, 30, 240, 50, 160, 70, 128};
    std::vector<BlockFields> blocks;
    for (std::uint32_t k = 0; k < 8; ++k)
        blocks.push_back(transformedBlock(0, k % 7, k % 2 == 0 ? 120 : -200, k % 3 == 0));
    fixture.superFrames = {packSuperFrame({blocks}, 8)};
    ASSERT_EQ(fixture.superFrames[0].size(), 24u);
    const auto path = writeTempFile(buildZolfFile(fixture), "dense.wav");

    for (std::uint32_t factor : {1u, 2u, 4u}) {
        SCOPED_TRACE(factor);
        auto reader = openReader<unsigned char, unsigned char>(path, factor, 8);
        const Bytes decoded = readOnce(*reader, 1 << 12);
        EXPECT_EQ(reader->getLastFault(), DecodeFault::none);
        ASSERT_EQ(decoded.size(), 8 * factor);
        if (factor == 1) {
            EXPECT_EQ(decoded, pcm(fixture.anchors, 1));
        }
    }
}

TEST(ZOLFoverWAVE, DataShorterThanOneSuperFrameEndsAtOnce)
{
    FlatStream stream;
    ZolfFileLayout fixture = stream.fixture();
    fixture.anchors.resize(FlatStream::base - 1);
    auto reader = openReader<short, short>(writeTempFile(buildZolfFile(fixture), "short.wav"), 1, 16);
    EXPECT_EQ(reader->getSuperFrameCount(), 0u);
    EXPECT_EQ(reader->getTotalSamples(), 7);
    std::uint8_t buffer[64];
    EXPECT_EQ(reader->read(buffer, 64), -1);
    EXPECT_EQ(reader->getLastFault(), DecodeFault::endOfStream);
}

TEST(ZOLFoverWAVE, DataFramesPastTheLastWholeSuperFrameAreCountedButNotDecoded)
{
    const FlatStream stream;
    ZolfFileLayout fixture = stream.fixture(); // three super-frames in FIND and MAP
    fixture.anchors.resize(2 * FlatStream::base + 5);
    const auto path = writeTempFile(buildZolfFile(fixture), "tail.wav");
    for (std::uint32_t factor : {1u, 2u}) {
        auto reader = openReader<short, short>(path, factor, 16);
        EXPECT_EQ(reader->getSuperFrameCount(), 2u);
        EXPECT_EQ(reader->getTotalSamples(), static_cast<std::int64_t>(21 * factor));
        EXPECT_EQ(readOnce(*reader, 1 << 12), stream.expected(0, factor));
        EXPECT_EQ(readOnce(*reader, 1 << 12), stream.expected(1, factor));
        std::uint8_t buffer[64];
        EXPECT_EQ(reader->read(buffer, 64), -1);
    }
}

TEST(ZOLFoverWAVE, BlockAlignOnlyCountsTheDataFrames)
{
    // Two stored channels of 16 bits: 32 values are 16 data frames, two
    // super-frames, and super-frame 1 still takes values 8 to 15.
    FlatStream stream;
    ZolfFileLayout fixture = stream.fixture();
    fixture.channels = 2;
    for (std::int32_t i = 0; i < 8; ++i)
        fixture.anchors.push_back(900 + i);
    auto reader = openReader<short, short>(writeTempFile(buildZolfFile(fixture), "align.wav"), 1, 16);
    EXPECT_EQ(reader->getTotalSamples(), 16);
    EXPECT_EQ(reader->getSuperFrameCount(), 2u);
    EXPECT_EQ(readOnce(*reader, 1000), stream.expected(0));
    EXPECT_EQ(readOnce(*reader, 1000), stream.expected(1));
    std::uint8_t buffer[64];
    EXPECT_EQ(reader->read(buffer, 64), -1);
}

// Two super-frames of the flat stream, so that the MAP and FIND sizes can be
// bent around the last one.
struct SpanCase {
    std::string name;
    std::optional<std::vector<std::uint64_t>> mapEntries;
    std::optional<std::uint32_t> findSize;
    Bytes trailing;
    std::vector<Bytes> superFrames; // empty: the flat stream's first two
    int failingSuperFrame;          // -1: both decode
    DecodeFault fault;
};

TEST(ZOLFoverWAVE, LocatesSuperFramesThroughTheMapAndTheFindSize)
{
    const FlatStream stream;
    const Bytes first = stream.superFrame(0);   // 4 code bytes
    const Bytes second = stream.superFrame(1);  // 4 code bytes
    // The buffer holds the largest super-frame of the geometry, 8 blocks of
    // three bytes: more than one 16-bit sample per output sample (16 bytes).
    Bytes paddedTo24 = first;
    paddedTo24.resize(24, 0xEE);
    Bytes paddedTo100 = first;
    paddedTo100.resize(100, 0xEE);
    using Entries = std::vector<std::uint64_t>;

    const SpanCase cases[] = {
        // No MAP entry past the last super-frame's is read: a bogus third one
        // changes nothing, the last super-frame ends at the FIND size.
        {"bogus entry after the last", Entries{0, 4, 123456789}, std::nullopt, {}, {}, -1, DecodeFault::none},
        {"FIND size one short of the last", std::nullopt, 7u, {}, {}, 1, DecodeFault::codesPastData},
        {"FIND size below the last entry", std::nullopt, 3u, {}, {}, 1, DecodeFault::mapSpanReversed},
        {"FIND size reaching past the file", std::nullopt, 12u, {}, {}, -1, DecodeFault::none},
        {"FIND size covering bytes after the sections", std::nullopt, 12u, {0xEE, 0xEE, 0xEE, 0xEE}, {}, -1,
         DecodeFault::none},
        {"span exactly the data buffer", std::nullopt, std::nullopt, {}, {paddedTo24, second}, -1, DecodeFault::none},
        // Bytes past the largest super-frame are never unpacked, at any factor.
        {"span past the data buffer", std::nullopt, std::nullopt, {}, {paddedTo100, second}, -1, DecodeFault::none},
        {"span reversed", Entries{5, 0}, std::nullopt, {}, {}, 0, DecodeFault::mapSpanReversed},
        {"empty span", Entries{0, 0}, std::nullopt, {}, {}, 0, DecodeFault::readFailed},
        {"empty last span", Entries{0, 8}, std::nullopt, {}, {}, 1, DecodeFault::readFailed},
        {"span past the end of the file", Entries{1000, 1004}, std::nullopt, {}, {}, 0, DecodeFault::readFailed},
        {"span start beyond 32 bits", Entries{std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 4}, std::nullopt,
         {}, {}, 0, DecodeFault::readFailed},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZolfFileLayout fixture = stream.fixture();
        fixture.anchors.resize(2 * FlatStream::base);
        fixture.superFrames = c.superFrames.empty() ? std::vector<Bytes>{first, second} : c.superFrames;
        fixture.mapEntries = c.mapEntries;
        fixture.findSize = c.findSize;
        fixture.trailing = c.trailing;
        auto reader = openReader<short, short>(writeTempFile(buildZolfFile(fixture), "span.wav"), 1, 16);
        ASSERT_EQ(reader->getSuperFrameCount(), 2u);

        std::uint8_t buffer[64];
        for (int k = 0; k < 2; ++k) {
            if (k == c.failingSuperFrame) {
                EXPECT_EQ(reader->read(buffer, 64), -1);
                EXPECT_EQ(reader->getLastFault(), c.fault);
                // The reader stays where it was and fails the same way again.
                EXPECT_EQ(reader->getSuperFrameIndex(), static_cast<std::uint32_t>(k));
                EXPECT_EQ(reader->read(buffer, 64), -1);
                EXPECT_EQ(reader->getLastFault(), c.fault);
                break;
            }
            EXPECT_EQ(readOnce(*reader, 64), stream.expected(static_cast<std::size_t>(k))) << k;
        }
        if (c.failingSuperFrame < 0) {
            EXPECT_EQ(reader->read(buffer, 64), -1);
        }
        // Seeking back recovers a super-frame that is intact.
        if (c.failingSuperFrame != 0) {
            reader->seek(0);
            EXPECT_EQ(readOnce(*reader, 64), stream.expected(0));
        }
    }
}

TEST(ZOLFoverWAVE, SuperFrameWhoseSectionsRunPastItsBytesEndsTheStream)
{
    // Two channels of 16 bits, one frame of 8 samples, no mixing.
    struct SectionCase {
        const char* name;
        Bytes bytes;
        DecodeFault fault;
    };
    const SectionCase cases[] = {
        {"complete", {0x40, 0x40, 0x83, 0x05, 0x00, 0x00, 0x00, 0xFF, 0x80}, DecodeFault::none},
        {"channel 0 codes cut", {0x82}, DecodeFault::codesPastData},
        {"channel 1 codes missing", {0x83}, DecodeFault::codesPastData},
        {"offset cut", {0x83, 0x83, 0x05}, DecodeFault::offsetsPastData},
        {"domain index bytes cut", {0x40, 0x40, 0x83, 0x05, 0x00, 0x00}, DecodeFault::domainIndexesPastData},
        {"scale bytes cut", {0x40, 0x40, 0x83, 0x05, 0x00, 0x00, 0x00, 0xFF}, DecodeFault::scalesPastData},
        {"block past the super-frame", {0x84, 0x83, 0x05, 0x00}, DecodeFault::blocksPastSuperFrame},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZolfFileLayout fixture;
        fixture.framesPerSuperFrame = 1;
        fixture.samplesPerFrame = 8;
        fixture.channelCount = 2;
        fixture.mixingMode = 2;
        fixture.anchors = {1, 2, 3, 4, 5, 6, 7, 8};
        fixture.superFrames = {c.bytes};
        fixture.trailing = Bytes(64, 0x83); // bytes of the file, but not of the super-frame
        auto reader = openReader<short, short>(writeTempFile(buildZolfFile(fixture), "sections.wav"), 1, 16);
        std::uint8_t buffer[64];
        const std::int32_t got = reader->read(buffer, 64);
        EXPECT_EQ(reader->getLastFault(), c.fault);
        if (c.fault == DecodeFault::none) {
            EXPECT_EQ(got, 32);
        } else {
            EXPECT_EQ(got, -1);
            EXPECT_EQ(reader->read(buffer, 64), -1);
            EXPECT_EQ(reader->getSuperFrameIndex(), 0u);
        }
    }
}

TEST(ZOLFoverWAVE, HeaderPointingOutsideTheFileEndsTheStream)
{
    const auto path = writeFlatStream("flat.wav");
    const StreamHeader parsed = headerOf(path);
    ASSERT_EQ(parsed.valid, 1);
    const auto fileSize = static_cast<std::uint32_t>(std::filesystem::file_size(path));
    struct HeaderCase {
        const char* name;
        std::uint32_t StreamHeader::*field;
        std::uint32_t value;
        DecodeFault fault;
    };
    const HeaderCase cases[] = {
        {"anchor samples cut by the end of the file", &StreamHeader::dataStart, fileSize - 4,
         DecodeFault::anchorReadFailed},
        {"anchor samples beyond 2^31", &StreamHeader::dataStart, 0x80000000u, DecodeFault::anchorReadFailed},
        {"MAP beyond the file", &StreamHeader::mapStart, fileSize + 100, DecodeFault::readFailed},
        {"MAP beyond 2^31", &StreamHeader::mapStart, 0xFFFFFFF0u, DecodeFault::readFailed},
        {"FIND beyond the file", &StreamHeader::findStart, fileSize + 100, DecodeFault::readFailed},
        {"FIND beyond 2^31", &StreamHeader::findStart, 0xFFFFFFF0u, DecodeFault::readFailed},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamHeader header = parsed;
        header.*c.field = c.value;
        Reader16 reader(header, path, zolf::decoderParametersFor(header, 1, 16));
        std::uint8_t buffer[64];
        EXPECT_EQ(reader.read(buffer, 64), -1);
        EXPECT_EQ(reader.getLastFault(), c.fault);
        EXPECT_EQ(reader.getSuperFrameIndex(), 0u);
    }
}

TEST(ZOLFoverWAVE, FileThatCannotBeOpenedReadsNothing)
{
    const auto path = writeFlatStream("flat.wav");
    const StreamHeader header = headerOf(path);
    const auto missing = std::filesystem::path(testing::TempDir()) / "ZOLFoverWAVE.no-such-file.wav";
    std::filesystem::remove(missing);
    Reader16 reader(header, missing, zolf::decoderParametersFor(header, 1, 16));
    EXPECT_FALSE(reader.isOpen());
    std::uint8_t buffer[64];
    EXPECT_EQ(reader.read(buffer, 64), -1);
    reader.seek(0);
    EXPECT_EQ(reader.read(buffer, 64), -1);
}

// One channel, F = 1, N = 6: two flat blocks of two samples at A and B, then
// a transformed block of two samples at O whose domain is the four samples
// A A B B. Its prepared domain is (A - B)/2, (B - A)/2 whatever the pass, so
// the block ends as (A - B)/2 x s + O, (B - A)/2 x s + O.
struct QuantizeCase {
    const char* name;
    int bitsPerSample;
    int outputBits;
    std::int32_t a, b, o;
    int scale; // in 255ths
    std::int32_t y4, y5;
};

Bytes quantizeStream(const QuantizeCase& c)
{
    ZolfFileLayout fixture;
    fixture.bitsPerSample = static_cast<std::uint16_t>(c.bitsPerSample);
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 6;
    fixture.anchors = {c.a, c.a, c.b, c.b, c.o, c.o};
    fixture.superFrames = {packSuperFrame({{flatBlock(1), flatBlock(1), transformedBlock(1, 0, c.scale)}},
                                       static_cast<unsigned>(c.bitsPerSample))};
    return buildZolfFile(fixture);
}

TEST(ZOLFoverWAVE, ClampsToTheOutputRangeAndTruncatesTowardZero)
{
    constexpr std::int32_t lo16 = -32768;
    constexpr std::int32_t hi16 = 32767;
    constexpr std::int32_t lo32 = INT32_MIN;
    constexpr std::int32_t hi32 = INT32_MAX;
    const QuantizeCase cases[] = {
        // 8 bits, raw 0..255: 253.1 and 254.9 truncate; 300 and -50 clamp.
        {"8: fractions", 8, 8, 0, 9, 254, 51, 253, 254},
        {"8: above 255", 8, 8, 0, 200, 200, 255, 100, 255},
        {"8: below 0", 8, 8, 0, 200, 50, 255, 0, 150},
        {"8: below 0, negative scale", 8, 8, 0, 200, 50, -255, 150, 0},
        // 16 bits: -1.5 is -1, -0.5 is 0; 65534.5 and -65535.5 clamp.
        {"16: halves", 16, 16, 0, 3, 0, 255, -1, 1},
        {"16: halves, negative scale", 16, 16, 0, 3, 0, -255, 1, -1},
        {"16: above 32767", 16, 16, lo16, hi16, hi16, 255, 0, hi16},
        {"16: below -32768", 16, 16, lo16, hi16, lo16, 255, lo16, 0},
        {"16: scale 0 gives the offset", 16, 16, lo16, hi16, 1234, 0, 1234, 1234},
        // 16 bits played as 32: every value 65536 times larger before the
        // truncation, so +-0.1 becomes +-6553.6.
        {"16 as 32: halves", 16, 32, 0, 3, 0, 255, -98304, 98304},
        {"16 as 32: fractions", 16, 32, 0, 1, 0, 51, -6553, 6553},
        {"16 as 32: above the range", 16, 32, lo16, hi16, hi16, 255, -32768, hi32},
        {"16 as 32: below the range", 16, 32, lo16, hi16, lo16, 255, lo32, -32768},
        // 32 bits: -0.5 is 0; +-4294967294.5 clamp.
        {"32: halves", 32, 32, 0, 3, -7, 255, -8, -5},
        {"32: above the range", 32, 32, lo32, hi32, hi32, 255, 0, hi32},
        {"32: below the range", 32, 32, lo32, hi32, lo32, 255, lo32, 0},
    };
    for (const QuantizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = writeTempFile(quantizeStream(c), "quantize.wav");
        const bool sixteenAs32 = c.bitsPerSample == 16 && c.outputBits == 32;
        const unsigned width = sixteenAs32 ? 4u : static_cast<unsigned>(c.bitsPerSample / 8);
        const std::int32_t scale = sixteenAs32 ? 65536 : 1;
        const std::vector<std::int32_t> expected = {c.a * scale, c.a * scale, c.b * scale, c.b * scale, c.y4, c.y5};
        EXPECT_EQ(decodeAll(path, 1, c.bitsPerSample, c.outputBits), pcm(expected, width));
    }
}

// Two channels mixed as L+R, values that stay whole numbers through every
// step (even differences, scale +-1), so the 32-bit decoding of a 16-bit
// stream can be compared with the 16-bit one exactly.
TEST(ZOLFoverWAVE, SixteenBitStreamAs32BitIs65536TimesThe16BitDecoding)
{
    ZolfFileLayout fixture;
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 8;
    fixture.channelCount = 2;
    fixture.mixingMode = 0;
    // Anchors at odd positions start no block and must not show.
    fixture.anchors = {1000, 9999, -2000, 9999, 300, 9999, -5, 9999};
    fixture.superFrames = {packSuperFrame(
        {{flatBlock(1), flatBlock(1), transformedBlock(1, 0, 255), flatBlock(1)},
         {flatBlock(1, -400), flatBlock(1, 600), transformedBlock(1, 0, -255, false, 50), flatBlock(1, 7)}},
        16)};
    const auto path = writeTempFile(buildZolfFile(fixture), "exact.wav");

    // Before mixing: a = 1000 1000 -2000 -2000 1800 -1200 -5 -5 and
    // b = -400 -400 600 600 550 -450 7 7; L = a + b, R = a - b.
    const std::vector<std::int32_t> left = {600, 600, -1400, -1400, 2350, -1650, 2, 2};
    const std::vector<std::int32_t> right = {1400, 1400, -2600, -2600, 1250, -750, -12, -12};
    for (std::uint32_t factor : {1u, 2u}) {
        SCOPED_TRACE(factor);
        std::vector<std::int32_t> l;
        std::vector<std::int32_t> r;
        for (std::size_t i = 0; i < left.size(); ++i) {
            l.insert(l.end(), factor, left[i]);
            r.insert(r.end(), factor, right[i]);
        }
        const std::vector<std::int32_t> expected16 = interleave({l, r});
        std::vector<std::int32_t> expected32;
        for (std::int32_t v : expected16)
            expected32.push_back(v * 65536);
        EXPECT_EQ(decodeAll(path, static_cast<int>(factor), 16, 16), pcm(expected16, 2));
        EXPECT_EQ(decodeAll(path, static_cast<int>(factor), 16, 32), pcm(expected32, 4));
    }
}

TEST(ZOLFoverWAVE, EightBitSamplesAreCarriedAsRawValues)
{
    ZolfFileLayout fixture;
    fixture.bitsPerSample = 8;
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 8;
    fixture.channelCount = 2;
    fixture.mixingMode = 2;
    fixture.anchors = {0, 1, 127, 128, 129, 200, 254, 255};
    // 8 + 3 codes and 3 stored offsets: within the 16 bytes a super-frame
    // of this geometry may take.
    const std::vector<BlockFields> channel0(8, flatBlock(0));
    const std::vector<BlockFields> channel1 = {flatBlock(2, 255), flatBlock(1, 128), flatBlock(1, 0)};
    fixture.superFrames = {packSuperFrame({channel0, channel1}, 8)};
    const auto path = writeTempFile(buildZolfFile(fixture), "raw8.wav");

    const Bytes expected = {0, 255, 1, 255, 127, 255, 128, 255, 129, 128, 200, 128, 254, 0, 255, 0};
    EXPECT_EQ(decodeAll(path, 1, 8, 8), expected);
}

} // namespace
