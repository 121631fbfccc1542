// Unpacking and decoding of one compressed super-frame, with the four
// format-dependent steps supplied from memory instead of a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "reconstruction/zolf_decoder.h"
#include "superframe/azolf_over.h"

namespace {

using ZOLFover::AZOLFover;
using ZOLFover::DecodeFault;
using ZOLFover::DecoderParameters;
using Bytes = std::vector<std::uint8_t>;

// The arguments run in the order F, N, U and divisor, and each is assigned by name, so a new field
// in DecoderParameters cannot shift them. Mixing defaults to selector 0 and samples to 16 bits:
// geometry(2, 1, 8, 1, 1000) is two unmixed 16-bit channels of one 8-sample frame at the file
// rate.
DecoderParameters geometry(std::uint32_t channels, std::uint32_t F, std::uint32_t N, std::uint32_t U,
                           std::uint32_t divisor, std::int32_t mixingSelector = 0, std::uint32_t bits = 16)
{
    DecoderParameters p;
    p.mixingSelector = mixingSelector;
    p.framesPerSuperFrame = F;
    p.samplesPerFrame = N;
    p.bitsPerSample = bits;
    p.upsampleFactor = U;
    p.channelCount = channels;
    p.domainPositionDivisor = divisor;
    return p;
}

// Delivers a super-frame and its anchor samples from memory and records what
// the decoding asked of it.
class MemoryDecoder final : public AZOLFover {
public:
    explicit MemoryDecoder(const DecoderParameters& p)
        : AZOLFover(p)
    {
        // There is one anchor for each stored sample, F x N of them, not multiplied by U. Anchor i
        // holds 100 + i, so a decoded value tells which anchor was read: 106 comes from anchor 6.
        for (std::uint32_t i = 0; i < p.framesPerSuperFrame * p.samplesPerFrame; ++i)
            anchors.push_back(100.0 + i);
    }

    Bytes superFrame;
    std::optional<std::int64_t> claimedCount;    // what readSuperFrame reports, if not the bytes copied
    bool readFails = false;
    DecodeFault readFault = DecodeFault::none;   // reported through setFault on a failed read
    std::vector<double> anchors;                 // the data chunk's samples of this super-frame
    bool anchorsFail = false;

    int readCalls = 0;
    int anchorCalls = 0;
    int writeCalls = 0;
    std::vector<Bytes> converted;                // the bytes of each convertSamples call
    std::vector<std::vector<double>> written;    // every channel as writeOutput saw it

protected:
    // Only the returned count can be falsified through claimedCount; the copy itself stops at the
    // size of the decoder's buffer, so a test may claim 1000 bytes without writing past the
    // destination.
    std::int64_t readSuperFrame(std::uint8_t* destination) override
    {
        ++readCalls;
        if (readFails) {
            // With no fault given, nothing is set here and the base class has to supply its own
            // reason for the -1.
            if (readFault != DecodeFault::none)
                setFault(readFault);
            return -1;
        }
        const std::size_t count = std::min<std::size_t>(superFrame.size(), getDataBufferSize());
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes.
        if (count > 0)
            std::memcpy(destination, superFrame.data(), count);
        return claimedCount.value_or(static_cast<std::int64_t>(count));
    }

    // Copies exactly F x N samples, so a test that replaces anchors has to keep at least that many
    // in it. The count returned is nonzero for a real geometry, because 0 is how a failure is
    // reported.
    std::int32_t readAnchorSamples(double* destination) override
    {
        ++anchorCalls;
        if (anchorsFail)
            return 0;
        const DecoderParameters& p = getParameters();
        const std::uint32_t count = p.framesPerSuperFrame * p.samplesPerFrame;
        std::copy(anchors.begin(), anchors.begin() + count, destination);
        return static_cast<std::int32_t>(count);
    }

    // Signed little-endian samples of bitsPerSample / 8 bytes.
    std::uint32_t convertSamples(const std::uint8_t* source, std::uint32_t byteCount, double* destination) override
    {
        // The bytes are kept per call and not joined, which lets a test see how the offset section
        // was divided between the channels.
        converted.emplace_back(source, source + byteCount);
        // bitsPerSample has to be 8, 16, 24 or 32 here: a width of 0 would divide by zero, and
        // more than 4 bytes would not fit in raw.
        const std::uint32_t width = getParameters().bitsPerSample / 8;
        const std::uint32_t count = byteCount / width;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t raw = 0;
            for (std::uint32_t b = 0; b < width; ++b)
                raw |= static_cast<std::uint32_t>(source[k * width + b]) << (8 * b);
            const std::uint32_t sign = 1u << (8 * width - 1);
            // Flipping the sign bit and subtracting its weight extends the sign for every width.
            // For F0 FF, raw is 0xFFF0, the flip gives 0x7FF0 = 32752, and 32752 - 32768 = -16.
            // The subtraction is done in 64 bits so that it cannot wrap for 32-bit samples.
            const std::int64_t value = static_cast<std::int64_t>(raw ^ sign) - static_cast<std::int64_t>(sign);
            destination[k] = static_cast<double>(value);
        }
        return count;
    }

    // Copies the samples out, since the buffer belongs to the decoder. Clearing first means that
    // written holds the latest super-frame only, while writeCalls keeps counting over all of them.
    std::int64_t writeOutput(ZOLFover::IRawDataBuffer& decoded) override
    {
        ++writeCalls;
        written.clear();
        for (std::uint32_t c = 0; c < decoded.getCount(); ++c) {
            const double* data = decoded.getChannel(c)->getData();
            written.emplace_back(data, data + decoded.getSize());
        }
        return 0;
    }
};

// One block as the unpacking should produce it. The position is not stored, because rebuild
// derives it from the lengths before it. For a flat block the offset is the value of every sample,
// and the domain fields keep their defaults.
struct Item {
    std::uint32_t length; // output samples
    double offset;
    bool flat;
    std::uint32_t domainIndex = 0;
    double scale = 0.0;
    bool reversed = false;
};

Item flatItem(std::uint32_t length, double offset)
{
    return {length, offset, true};
}

// A channel rebuilt by a channel decoder straight from the items the
// unpacking should have produced.
std::vector<double> rebuild(const std::vector<Item>& items, std::uint32_t F, std::uint32_t N, std::uint32_t U,
                            std::uint32_t divisor)
{
    // The decoder takes N, U, F and the divisor, a different order from this helper's F, N, U. All
    // are plain integers, so a swap would still compile.
    ZOLFdecoding::ZOLFdecoder decoder(N, U, F, divisor);
    const std::uint32_t frameLength = N * U;
    std::vector<double> out(F * frameLength);
    // Runs on over all frames, while position starts again at 0 in each one.
    std::size_t next = 0;
    for (std::uint32_t j = 0; j < F; ++j) {
        ZOLFdecoding::FractalItemContainer& container = decoder.getItems().getContainer(j);
        container.clear();
        std::uint32_t position = 0;
        // A frame takes items until their lengths add up to N x U, so the list must reach every
        // frame end exactly. A list that is too short ends the loop early, and the frame goes to
        // the decoder incomplete.
        while (position < frameLength && next < items.size()) {
            const Item& source = items[next++];
            ZOLFdecoding::FractalItem& item = container.takeNextItem();
            item.length = source.length;
            item.offset = source.offset;
            item.flat = source.flat ? 1 : 0;
            item.reversed = source.reversed ? 1 : 0;
            item.domainIndex = source.domainIndex;
            item.scale = source.scale;
            // The position is counted from the start of the frame, in output samples. Lengths 4, 8
            // and 4 give positions 0, 4 and 12.
            item.position = position;
            position += source.length;
        }
        // A refused frame marks the test as failed but does not stop it; the vector still comes
        // back at full size, so the callers' size checks hold.
        EXPECT_EQ(decoder.decodeFrame(out.data() + j * frameLength, container), ZOLFdecoding::FrameStatus::ok);
    }
    return out;
}

// Exact, bit for bit.
void expectSameDoubles(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // The assertion leaves this helper when the sizes differ, which keeps the loop below inside
    // both vectors. The comparison by bytes also tells 0.0 from -0.0, which == would accept as
    // equal.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(double)), 0)
            << "sample " << i << ": " << actual[i] << ", expected " << expected[i];
}

void expectDecoded(MemoryDecoder& decoder)
{
    EXPECT_EQ(decoder.decodeSuperFrame(), 0) << ZOLFover::describeFault(decoder.getLastFault());
    EXPECT_EQ(decoder.getLastFault(), DecodeFault::none);
    // This holds only for a decoder that has not yet written a super-frame. Failed attempts before
    // it do no harm, since they leave writeCalls at 0, but a second success on the same object has
    // to be checked without this helper.
    EXPECT_EQ(decoder.writeCalls, 1);
}

// Two channels, F = 1, N = 8, 16-bit. Channel 0: one flat block of 8 (83).
// Channel 1: blocks of 2, 4 and 2 (20 41 20), offsets 16, -16, 5, domain
// index bytes 07 2A 00 (the second with bits 8-10 = 1 from its code: 298),
// scale bytes 51, 255, 128.
const Bytes workedExample = {0x83, 0x20, 0x41, 0x20, 0x10, 0x00, 0xF0, 0xFF,
                             0x05, 0x00, 0x07, 0x2A, 0x00, 0x33, 0xFF, 0x80};

// The same bytes have to give the same blocks at both rates: U stretches the lengths and leaves
// offsets, domain indexes and scales as they are. The expected channel 1 comes from a channel
// decoder fed with items written out by hand, so a mismatch points at the unpacking or at the
// steps after it.
TEST(AZolfOverUnpacking, WorkedExampleAtTheFileRateAndAtTwiceIt)
{
    const struct {
        std::uint32_t U;
        Bytes trailing; // after the scale section, never read
        std::int32_t mixingSelector;
    } cases[] = {
        {1, {}, 0},
        {1, {0xFF, 0x00, 0x9F}, 0},
        {2, {}, 0},
        {2, {0x41, 0x41}, 0},
        {1, {}, 1}, // L+R applied after the reconstruction
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U " << c.U << ", " << c.trailing.size() << " trailing bytes, mixing "
                                        << c.mixingSelector);
        // Divisor 1000 keeps every domain at the frame start at both rates.
        MemoryDecoder decoder(geometry(2, 1, 8, c.U, 1000, c.mixingSelector));
        decoder.superFrame = workedExample;
        decoder.superFrame.insert(decoder.superFrame.end(), c.trailing.begin(), c.trailing.end());
        expectDecoded(decoder);
        ASSERT_EQ(decoder.written.size(), 2u);

        // Only channel 1 stores offsets: 10 00, F0 FF, 05 00.
        ASSERT_EQ(decoder.converted.size(), 1u);
        EXPECT_EQ(decoder.converted[0], (Bytes{0x10, 0x00, 0xF0, 0xFF, 0x05, 0x00}));

        const std::uint32_t U = c.U;
        // Code 83 is a single flat block starting at sample 0, so anchor 0 alone fills all 8 x U
        // samples.
        std::vector<double> channel0(8 * U, 100.0); // anchor sample 0
        // Index 298 is 1 x 256 + 42: the low byte 2A comes from the index section and the 1 from
        // code 41. Scale bytes are divided by 255, so FF is exactly 1.0.
        std::vector<double> channel1 = rebuild({{2 * U, 16, false, 7, 51 / 255.0},
                                                {4 * U, -16, false, 298, 1.0},
                                                {2 * U, 5, false, 0, 128 / 255.0}},
                                               1, 8, U, 1000);
        if (c.mixingSelector == 1) {
            for (std::size_t k = 0; k < channel0.size(); ++k) {
                // Both old values are taken before either channel is overwritten; otherwise the
                // difference would be formed from the new sum. The mixer works from the old values
                // too, and the results are compared bit for bit.
                const double a = channel0[k], b = channel1[k];
                channel0[k] = a + b;
                channel1[k] = a - b;
            }
        }
        expectSameDoubles(decoder.written[0], channel0);
        expectSameDoubles(decoder.written[1], channel1);
    }
}

TEST(AZolfOverUnpacking, ChannelZeroTakesTheAnchorSampleAtEachBlockStart)
{
    // A flat code has its high bit set, and the low 7 bits are an exponent field of which only the
    // value modulo 32 counts: A3 holds 35, and 35 - 32 = 3 gives 8 stored samples. The anchor
    // index is the block's start in output samples divided by U. C1 holds 65, which acts as 1, so
    // its block is 2 x 4 = 8 samples long and the next one starts at 8, taking anchor 8 / 4 = 2.
    const struct {
        const char* name;
        std::uint32_t F, N, U;
        Bytes codes;
        std::vector<double> expected;
    } cases[] = {
        {"lengths 4, 8, 4 at twice the rate take anchors 0, 2 and 6", 1, 8, 2, {0x81, 0x82, 0x81},
         {100, 100, 100, 100, 102, 102, 102, 102, 102, 102, 102, 102, 106, 106, 106, 106}},
        {"positions run on across frames", 2, 4, 1, {0x81, 0x81, 0x80, 0x80, 0x81},
         {100, 100, 102, 102, 104, 105, 106, 106}},
        {"flat code 83", 1, 8, 1, {0x83}, {100, 100, 100, 100, 100, 100, 100, 100}},
        {"flat code A3: exponent field 35 acts as 3", 1, 8, 1, {0xA3}, {100, 100, 100, 100, 100, 100, 100, 100}},
        {"flat code E3: exponent field 99 acts as 3", 1, 8, 1, {0xE3}, {100, 100, 100, 100, 100, 100, 100, 100}},
        {"flat code C1 and 81 at four times the rate", 1, 4, 4, {0xC1, 0x81},
         {100, 100, 100, 100, 100, 100, 100, 100, 102, 102, 102, 102, 102, 102, 102, 102}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDecoder decoder(geometry(1, c.F, c.N, c.U, 1));
        decoder.superFrame = c.codes;
        expectDecoded(decoder);
        EXPECT_EQ(decoder.anchorCalls, 1);
        // Channel 0 stores no offsets, so with a single channel there is nothing to convert.
        EXPECT_TRUE(decoder.converted.empty());
        ASSERT_EQ(decoder.written.size(), 1u);
        expectSameDoubles(decoder.written[0], c.expected);
    }
}

TEST(AZolfOverUnpacking, OneChannelSuperFrameIsCodesDomainIndexesAndScales)
{
    // A transformed block of 4 over the whole frame and a flat block of 4.
    MemoryDecoder decoder(geometry(1, 1, 8, 1, 1));
    // Codes 40 and 82 cover 4 + 4 = 8 samples. Only the transformed block owns a domain-index byte
    // (00) and a scale byte (FF, or 1.0). Both blocks take their offsets from the anchors at their
    // starts, 100 and 104.
    decoder.superFrame = {0x40, 0x82, 0x00, 0xFF};
    expectDecoded(decoder);
    EXPECT_TRUE(decoder.converted.empty());
    ASSERT_EQ(decoder.written.size(), 1u);
    expectSameDoubles(decoder.written[0], rebuild({{4, 100, false, 0, 1.0}, flatItem(4, 104)}, 1, 8, 1, 1));
}

TEST(AZolfOverUnpacking, EachSectionIsSplitOverTheChannelsInOrder)
{
    // Channel 1 is all flat and so has no domain-index or scale byte; the
    // bytes of channels 0 and 2 follow each other directly.
    MemoryDecoder decoder(geometry(3, 1, 8, 1, 1));
    decoder.superFrame = {
        0x40, 0x82, 0x83, 0x82, 0x58, // codes: 0 | 1 | 2 (58: length 4, reversed, negative)
        0xE8, 0x03,                   // offsets of channel 1: 1000
        0x9C, 0xFF, 0x2C, 0x01,       // offsets of channel 2: -100, 300
        0x00, 0x00,                   // domain indexes of channels 0 and 2
        0x80, 0x33,                   // scales of channels 0 and 2
    };
    expectDecoded(decoder);
    // One call is made for each channel that stores offsets, in channel order. The byte count is
    // two per block, flat or not: 2 for channel 1 and 4 for channel 2.
    ASSERT_EQ(decoder.converted.size(), 2u);
    EXPECT_EQ(decoder.converted[0], (Bytes{0xE8, 0x03}));
    EXPECT_EQ(decoder.converted[1], (Bytes{0x9C, 0xFF, 0x2C, 0x01}));
    ASSERT_EQ(decoder.written.size(), 3u);
    expectSameDoubles(decoder.written[0],
                      rebuild({{4, 100, false, 0, 128 / 255.0}, flatItem(4, 104)}, 1, 8, 1, 1));
    expectSameDoubles(decoder.written[1], std::vector<double>(8, 1000));
    // The sign and the reversal come from code 58, not from the scale byte: 33 is 51, and the code
    // turns 51 / 255 into -0.2. The offset bytes 9C FF are 0xFF9C = 65436, and 65436 - 65536 =
    // -100.
    expectSameDoubles(decoder.written[2],
                      rebuild({flatItem(4, -100), {4, 300, false, 0, -(51 / 255.0), true}}, 1, 8, 1, 1));
}

TEST(AZolfOverUnpacking, EverySuperFrameIsDecodedFromItsOwnBytesOnly)
{
    // More blocks, offsets and transformed blocks than the second.
    const Bytes first = {0x40, 0x82, 0x20, 0x20, 0x81, 0x81,             // codes
                         0x05, 0x00, 0xFB, 0xFF, 0x10, 0x00, 0x00, 0x01, // offsets of channel 1
                         0x02, 0x09, 0x0C,                               // domain indexes
                         0xFF, 0x80, 0xC0};                              // scales
    // 12 bytes against the 20 of the first. Channel 0 is one flat block (83); channel 1 has blocks
    // of 2, 4 and 2 with offsets 7, 8 and -7, and only the first of them has a domain index (06)
    // and a scale (99).
    const Bytes second = {0x83, 0x20, 0x82, 0x81, 0x07, 0x00, 0x08, 0x00, 0xF9, 0xFF, 0x06, 0x99};
    const DecoderParameters p = geometry(2, 1, 8, 1, 3, 1);

    MemoryDecoder fresh(p);
    fresh.superFrame = second;
    expectDecoded(fresh);

    MemoryDecoder reused(p);
    reused.superFrame = first;
    expectDecoded(reused);
    reused.superFrame = second;
    // Every anchor but the first changes, so a block start left over from the first super-frame
    // would show: its second block in channel 0 began at sample 4 and would now pick up -5 where
    // 100 is due. With the pair mixed, such an error reaches both channels.
    reused.anchors.assign(8, -5.0);
    reused.anchors[0] = 100;
    reused.written.clear();
    // expectDecoded does not fit here, because this is the second success of the same decoder and
    // writeCalls is now 2.
    EXPECT_EQ(reused.decodeSuperFrame(), 0);
    ASSERT_EQ(reused.written.size(), 2u);
    // Channel 0 of `second` is one flat block and reads only anchor 0.
    expectSameDoubles(reused.written[0], fresh.written[0]);
    expectSameDoubles(reused.written[1], fresh.written[1]);
}

TEST(AZolfOverDecoding, FailedReadStopsBeforeAnythingElse)
{
    // A reason set by the reader has to survive, and readFailed fills in only when there was none.
    // The last row uses a fault that has nothing to do with the end of the stream, to show that
    // the value is passed on as it is.
    const struct {
        DecodeFault reported; // by the reader, if any
        DecodeFault expected;
    } cases[] = {
        {DecodeFault::none, DecodeFault::readFailed},
        {DecodeFault::endOfStream, DecodeFault::endOfStream},
        {DecodeFault::mapSpanReversed, DecodeFault::mapSpanReversed},
    };
    for (const auto& c : cases) {
        MemoryDecoder decoder(geometry(2, 1, 8, 1, 1000));
        decoder.superFrame = workedExample;
        decoder.readFails = true;
        decoder.readFault = c.reported;
        EXPECT_EQ(decoder.decodeSuperFrame(), -1);
        EXPECT_EQ(decoder.getLastFault(), c.expected);
        EXPECT_EQ(decoder.readCalls, 1);
        // No anchors, no conversion and no output: a failed read has to end the call before the
        // rest of the work begins.
        EXPECT_EQ(decoder.anchorCalls, 0);
        EXPECT_TRUE(decoder.converted.empty());
        EXPECT_EQ(decoder.writeCalls, 0);

        // The next call tries again and succeeds.
        decoder.readFails = false;
        // This also checks that a success resets the last fault to none.
        expectDecoded(decoder);
    }
}

TEST(AZolfOverDecoding, AnchorsThatCannotBeReadFailTheSuperFrame)
{
    MemoryDecoder decoder(geometry(2, 1, 8, 1, 1000));
    decoder.superFrame = workedExample;
    decoder.anchorsFail = true;
    EXPECT_EQ(decoder.decodeSuperFrame(), -1);
    // The same bytes and geometry decode correctly in the worked example, so the anchors alone
    // cause this failure.
    EXPECT_EQ(decoder.getLastFault(), DecodeFault::anchorReadFailed);
    EXPECT_EQ(decoder.writeCalls, 0);
}

// A super-frame to be refused and the reason expected. An empty claimedCount reports the number of
// bytes really copied.
struct MalformedCase {
    const char* name;
    DecoderParameters geometry;
    Bytes bytes;
    std::optional<std::int64_t> claimedCount;
    DecodeFault fault;
};

Bytes workedExampleShort()
{
    // Drops only the last scale byte. Codes, offsets and domain indexes stay complete, so the
    // unpacking gets as far as the scale section before it runs out.
    return Bytes(workedExample.begin(), workedExample.end() - 1);
}

// Sections are read as codes, offsets, domain indexes and scales, so each cut row is complete up
// to the section named in its fault. In the rows with a 32-bit length of 0, 2^31 x 2 and 2^30 x 4
// are both 2^32; wrapped to 0, the block would vanish and the following 83 would fill the
// super-frame exactly. Blocks of 2, 4 and 2 add up to two frames of 4, yet the middle one crosses
// sample 4. The table uses workedExample and must stay below it, since objects in one file are
// built in order of definition.
const MalformedCase malformedCases[] = {
    {"nothing delivered", geometry(1, 1, 8, 1, 1), {}, {}, DecodeFault::codesPastData},
    {"codes end before channel 0 is covered", geometry(1, 1, 8, 1, 1), {0x20, 0x81}, {},
     DecodeFault::codesPastData},
    {"the codes of channel 1 are missing", geometry(2, 1, 8, 1, 1), {0x83}, {}, DecodeFault::codesPastData},
    {"a block longer than the super-frame", geometry(1, 1, 4, 1, 1), {0x83}, {}, DecodeFault::blocksPastSuperFrame},
    {"the last block reaches past the super-frame", geometry(1, 1, 8, 1, 1), {0x81, 0x82, 0x82}, {},
     DecodeFault::blocksPastSuperFrame},
    {"channel 1 covers more than the super-frame", geometry(2, 1, 8, 1, 1), {0x83, 0x82, 0x83}, {},
     DecodeFault::blocksPastSuperFrame},
    {"flat exponent 31 at twice the rate: a 32-bit length of 0", geometry(1, 1, 8, 2, 1), {0x9F, 0x83, 0x83}, {},
     DecodeFault::blocksPastSuperFrame},
    {"flat exponent field 127 acts as 31", geometry(1, 1, 8, 2, 1), {0xFF, 0x83, 0x83}, {},
     DecodeFault::blocksPastSuperFrame},
    {"flat exponent 30 at four times the rate: a 32-bit length of 0", geometry(1, 1, 8, 4, 1), {0x9E, 0x83}, {},
     DecodeFault::blocksPastSuperFrame},
    {"flat exponent 31 at the file rate", geometry(1, 1, 8, 1, 1), {0x9F}, {}, DecodeFault::blocksPastSuperFrame},
    {"an offset of channel 1 cut short", geometry(2, 1, 8, 1, 1), {0x83, 0x83, 0x10}, {},
     DecodeFault::offsetsPastData},
    {"the offsets of channel 2 missing", geometry(3, 1, 8, 1, 1), {0x83, 0x83, 0x83, 0x01, 0x00}, {},
     DecodeFault::offsetsPastData},
    {"the domain-index byte missing", geometry(1, 1, 4, 1, 1), {0x40}, {}, DecodeFault::domainIndexesPastData},
    {"the domain-index byte of channel 1 missing", geometry(2, 1, 4, 1, 1), {0x82, 0x40, 0x00, 0x00}, {},
     DecodeFault::domainIndexesPastData},
    {"the scale byte missing", geometry(1, 1, 4, 1, 1), {0x40, 0x00}, {}, DecodeFault::scalesPastData},
    {"the one-channel super-frame one byte short", geometry(1, 1, 8, 1, 1), {0x40, 0x82, 0x00}, {},
     DecodeFault::scalesPastData},
    {"the worked example one byte short", geometry(2, 1, 8, 1, 1000), workedExampleShort(), {},
     DecodeFault::scalesPastData},
    // The reader delivers 2 bytes and claims 1000: the unpacking takes the
    // scale byte from the rest of the buffer (6 bytes, the largest
    // super-frame of the geometry), never from past it.
    {"a delivered count beyond the buffer is bounded by the buffer", geometry(1, 1, 2, 1, 1, 0, 8), {0x20, 0x00},
     std::int64_t{1000}, DecodeFault::domainOutsideFrame},
    {"blocks straddle the end of a frame", geometry(1, 2, 4, 1, 1), {0x81, 0x82, 0x81}, {},
     DecodeFault::blocksDoNotTileFrame},
    {"a domain reaching past its frame", geometry(1, 1, 4, 1, 1), {0x20, 0x81, 0x03, 0x33}, {},
     DecodeFault::domainOutsideFrame},
    // Index 298 takes bits 8-10 from its code 41: at divisor 200 its domain
    // starts at sample 1 and reaches past the frame (42 would start at 0).
    {"the worked example at divisor 200", geometry(2, 1, 8, 1, 200), workedExample, {},
     DecodeFault::domainOutsideFrame},
    {"divisor 0", geometry(1, 1, 4, 1, 0), {0x20, 0x81, 0x00, 0x33}, {}, DecodeFault::domainOutsideFrame},
    {"no channels", geometry(0, 1, 8, 1, 1), {0x83}, {}, DecodeFault::decodingError},
};

TEST(AZolfOverDecoding, MalformedSuperFramesAreRefusedWithTheirReason)
{
    for (const MalformedCase& c : malformedCases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own decoder, so no fault or call count carries over from the row
        // before.
        MemoryDecoder decoder(c.geometry);
        decoder.superFrame = c.bytes;
        decoder.claimedCount = c.claimedCount;
        EXPECT_EQ(decoder.decodeSuperFrame(), -1);
        EXPECT_EQ(decoder.getLastFault(), c.fault) << ZOLFover::describeFault(decoder.getLastFault());
        EXPECT_EQ(decoder.readCalls, 1);
        // A refused super-frame must not reach the output, however far its decoding got.
        EXPECT_EQ(decoder.writeCalls, 0);
    }
}

TEST(AZolfOverDecoding, AMalformedSuperFrameLeavesTheDecoderUsable)
{
    MemoryDecoder decoder(geometry(2, 1, 8, 1, 1000));
    decoder.superFrame = workedExampleShort();
    EXPECT_EQ(decoder.decodeSuperFrame(), -1);
    // The failed attempt ran out in the last section, with the codes and offsets already unpacked.
    // This super-frame has one flat block per channel, and 2A 00 makes channel 1 a constant 42, so
    // blocks kept from the failure would change the result.
    decoder.superFrame = {0x83, 0x83, 0x2A, 0x00};
    expectDecoded(decoder);
    ASSERT_EQ(decoder.written.size(), 2u);
    expectSameDoubles(decoder.written[1], std::vector<double>(8, 42));
}

} // namespace
