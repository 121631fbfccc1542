// Domain preparation and the reconstruction of one frame from its items.
//
// Results are compared as doubles, bit for bit: the format fixes every
// rounding step, and an output sample is the truncation of these values, so
// a fused multiply-add or an extended intermediate that moves a value across
// an integer changes the PCM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "reconstruction/domain_position.h"
#include "reconstruction/domain_processor.h"
#include "reconstruction/zolf_decoder.h"

namespace {

using ZOLFdecoding::DomainProcessor;
using ZOLFdecoding::FractalItem;
using ZOLFdecoding::FractalItemContainer;
using ZOLFdecoding::FrameStatus;
using ZOLFdecoding::ZOLFdecoder;

struct Block {
    std::uint32_t length;
    double offset;
    bool flat;
    std::uint32_t domainIndex;
    double scale;
    bool reversed;
};

Block flat(std::uint32_t length, double offset)
{
    return {length, offset, true, 0, 0.0, false};
}

Block transformed(std::uint32_t length, double offset, std::uint32_t domainIndex, double scale,
                  bool reversed = false)
{
    return {length, offset, false, domainIndex, scale, reversed};
}

struct Geometry {
    std::uint32_t samplesPerFrame;
    std::uint32_t upsampleFactor;
    std::uint32_t divisor;
    std::uint32_t frameLength() const { return samplesPerFrame * upsampleFactor; }
};

void load(FractalItemContainer& container, const std::vector<Block>& blocks)
{
    container.clear();
    std::uint32_t position = 0;
    for (const Block& block : blocks) {
        FractalItem& item = container.takeNextItem();
        item.length = block.length;
        item.offset = block.offset;
        item.flat = block.flat ? 1 : 0;
        item.reversed = block.reversed ? 1 : 0;
        item.domainIndex = block.domainIndex;
        item.scale = block.scale;
        item.position = position;
        position += block.length;
    }
}

struct Decoded {
    FrameStatus status;
    std::vector<double> frame;
};

// The frame is a vector of exactly its length, so that any access outside
// it shows under the address sanitizer.
Decoded decode(const std::vector<Block>& blocks, Geometry g,
               double previous = std::numeric_limits<double>::quiet_NaN())
{
    ZOLFdecoder decoder(g.samplesPerFrame, g.upsampleFactor, 1, g.divisor);
    FractalItemContainer& container = decoder.getItems().getContainer(0);
    load(container, blocks);
    Decoded out{FrameStatus::ok, std::vector<double>(g.frameLength(), previous)};
    out.status = decoder.decodeFrame(out.frame.data(), container);
    return out;
}

// How the reference below may deviate from the format, to show that a case
// really depends on the order it is meant to test.
enum class Order {
    format,
    domainReadWhileWriting, // the block re-reads its domain after writing its first samples
    passReadsPreviousPass,  // every domain of a pass taken from the frame as it was when the pass began
};

// The reconstruction written out step by step: initial fill, six passes,
// each block's domain decimated into a separate array with one accumulator,
// mean removed, optionally reversed, then product rounded before the sum.
std::vector<double> reference(const std::vector<Block>& blocks, Geometry g, Order order = Order::format)
{
    std::vector<double> f(g.frameLength());
    std::size_t cursor = 0;
    for (const Block& b : blocks) {
        for (std::uint32_t k = 0; k < b.length; ++k)
            f[cursor + k] = b.offset;
        cursor += b.length;
    }
    for (int pass = 0; pass < 6; ++pass) {
        const std::vector<double> atPassStart = f;
        const std::vector<double>& source = order == Order::passReadsPreviousPass ? atPassStart : f;
        cursor = 0;
        for (const Block& b : blocks) {
            if (!b.flat) {
                const std::uint32_t L = b.length;
                const double q = static_cast<double>(g.upsampleFactor) / static_cast<double>(g.divisor);
                const double p = q * static_cast<double>(b.domainIndex);
                const auto start = static_cast<std::size_t>(std::trunc(p));
                std::vector<double> d(L);
                double sum = 0.0;
                for (std::uint32_t k = 0; k < L; ++k) {
                    d[k] = (source[start + 2 * k] + source[start + 2 * k + 1]) * 0.5;
                    sum = sum + d[k];
                }
                const double mean = sum / static_cast<double>(L);
                for (std::uint32_t k = 0; k < L; ++k)
                    d[k] = d[k] - mean;
                if (b.reversed)
                    std::reverse(d.begin(), d.end());
                for (std::uint32_t k = 0; k < L; ++k) {
                    double value = d[k];
                    if (order == Order::domainReadWhileWriting) {
                        const std::uint32_t m = b.reversed ? L - 1 - k : k;
                        value = (f[start + 2 * m] + f[start + 2 * m + 1]) * 0.5 - mean;
                    }
                    const double product = value * b.scale;
                    f[cursor + k] = product + b.offset;
                }
            }
            cursor += b.length;
        }
    }
    return f;
}

std::string hex(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// Bit-for-bit equality, printing the values in hexadecimal when they differ.
void expectSameDoubles(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(double)), 0)
            << "sample " << i << ": " << hex(actual[i]) << " (" << actual[i] << "), expected "
            << hex(expected[i]) << " (" << expected[i] << ")";
    }
}

// ---------------------------------------------------------------------------
// Domain position

struct StartCase {
    std::uint32_t upsampleFactor;
    std::uint32_t divisor;
    std::uint32_t domainIndex;
    double start;
    const char* why;
};

const StartCase startCases[] = {
    {1, 49, 49, 0, "1/49 x 49 rounds to just below 1"},
    {2, 49, 49, 1, "the factor does not round it back up"},
    {1, 41, 41, 1, "1/41 x 41 rounds to exactly 1; an 80-bit intermediate gives 0"},
    {8, 41, 41, 8, "the same at a higher rate"},
    {2, 1, 5, 10, "positions scale with the factor"},
    {1, 7, 0, 0, "index 0 is the frame start"},
    {16, 3, 0, 0, "index 0 is the frame start at any rate"},
    {1, 1, 2047, 2047, "the largest index"},
    {4, 3, 7, 9, "4/3 x 7 = 9.33 truncates"},
};

TEST(DomainStart, QuotientFirstThenIndexThenTruncate)
{
    for (const StartCase& c : startCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ZOLFdecoding::domainStart(c.domainIndex, c.upsampleFactor, c.divisor), c.start)
            << "U " << c.upsampleFactor << " D " << c.divisor << " index " << c.domainIndex;
    }
}

TEST(DomainStart, PreparedDomainIsTakenFromThatStart)
{
    // With sample i holding i x i, the second prepared value of a length-2
    // domain starting at s is 2s + 3 and the first its negation.
    std::vector<double> frame(4096);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<double>(i) * static_cast<double>(i);
    DomainProcessor processor(static_cast<std::uint32_t>(frame.size()));
    for (const StartCase& c : startCases) {
        SCOPED_TRACE(c.why);
        const double* d = processor.prepareDomain(frame.data(), c.domainIndex, 2, false, c.upsampleFactor, c.divisor);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d[1], 2 * c.start + 3);
        EXPECT_EQ(d[0], -(2 * c.start + 3));
    }
}

TEST(DomainStart, DivisorZeroNeverFitsAFrame)
{
    EXPECT_FALSE(ZOLFdecoding::domainFitsFrame(ZOLFdecoding::domainStart(0, 1, 0), 1, 64)); // 0 x inf
    EXPECT_FALSE(ZOLFdecoding::domainFitsFrame(ZOLFdecoding::domainStart(3, 1, 0), 1, 64));
}

TEST(DomainProcessor, RefusesADomainReachingPastTheFrame)
{
    struct Case {
        std::uint32_t domainIndex, length, upsampleFactor, divisor;
        bool fits;
    };
    const Case cases[] = {
        {4, 2, 1, 1, true},   // samples 4..7 of 8: ends exactly at the frame end
        {5, 2, 1, 1, false},  // 5..8
        {0, 4, 1, 1, true},   // the whole frame
        {0, 5, 1, 1, false},  // ten samples
        {2, 2, 2, 1, true},   // start 4 at twice the rate
        {3, 2, 2, 1, false},  // start 6
        {1, 1, 1, 0, false},  // divisor 0
    };
    std::vector<double> frame(8, 1.0);
    DomainProcessor processor(8);
    for (const Case& c : cases) {
        const double* d = processor.prepareDomain(frame.data(), c.domainIndex, c.length, false, c.upsampleFactor,
                                                  c.divisor);
        EXPECT_EQ(d != nullptr, c.fits) << "index " << c.domainIndex << " length " << c.length << " U "
                                        << c.upsampleFactor << " D " << c.divisor;
    }
}

TEST(DomainProcessor, AveragesPairsRemovesTheMeanAndReverses)
{
    DomainProcessor processor(16);
    // Pair averages 2, 15, 5, 1; mean 5.75.
    const std::vector<double> even = {1, 3, 10, 20, 5, 5, 0, 2};
    const double* d = processor.prepareDomain(even.data(), 0, 4, false, 1, 1);
    ASSERT_NE(d, nullptr);
    expectSameDoubles(std::vector<double>(d, d + 4), {-3.75, 9.25, -0.75, -4.75});
    d = processor.prepareDomain(even.data(), 0, 4, true, 1, 1);
    expectSameDoubles(std::vector<double>(d, d + 4), {-4.75, -0.75, 9.25, -3.75});

    // Pair averages 1, 4, 8, 1, 6; mean 4; the middle value stays in place.
    const std::vector<double> odd = {0, 2, 4, 4, 7, 9, 1, 1, 6, 6};
    d = processor.prepareDomain(odd.data(), 0, 5, false, 1, 1);
    expectSameDoubles(std::vector<double>(d, d + 5), {-3, 0, 4, -3, 2});
    d = processor.prepareDomain(odd.data(), 0, 5, true, 1, 1);
    expectSameDoubles(std::vector<double>(d, d + 5), {2, -3, 4, 0, -3});
}

TEST(DomainProcessor, SumsInIndexOrderWithOneAccumulator)
{
    // Pair averages 1e16, 1, -1e16, 1. In index order the first 1 is lost to
    // rounding and the sum is 1 (mean 0.25); summed pairwise it is 0, in a
    // wider accumulator 2.
    const std::vector<double> frame = {1e16, 1e16, 1, 1, -1e16, -1e16, 1, 1};
    DomainProcessor processor(8);
    const double* d = processor.prepareDomain(frame.data(), 0, 4, false, 1, 1);
    ASSERT_NE(d, nullptr);
    expectSameDoubles(std::vector<double>(d, d + 4), {1e16, 0.75, -1e16, 0.75});
}

// ---------------------------------------------------------------------------
// Frames with a known exact result

struct ExactCase {
    const char* name;
    Geometry geometry;
    std::vector<Block> blocks;
    std::vector<double> expected;
};

std::vector<ExactCase> exactCases()
{
    const double third = 1.0 / 3.0;
    return {
        {"all flat: the piecewise-constant offsets", {8, 1, 1},
         {flat(2, 1.5), flat(1, -3), flat(1, third), flat(4, 100)},
         {1.5, 1.5, -3, third, 100, 100, 100, 100}},
        {"all flat at twice the rate", {4, 2, 1},
         {flat(4, -7), flat(2, 0.1), flat(2, 9)},
         {-7, -7, -7, -7, 0.1, 0.1, 9, 9}},
        {"a length-1 block ends with exactly its offset", {4, 1, 1},
         {flat(1, 5), flat(1, -9), transformed(1, 0.1, 0, 1.0), flat(1, 3)},
         {5, -9, 0.1, 3}},
        {"a scale-0 block ends with exactly its offset", {8, 1, 1},
         {flat(2, 1), flat(2, 7), transformed(4, 0.3, 0, 0.0)},
         {1, 1, 7, 7, 0.3, 0.3, 0.3, 0.3}},
        {"a negative zero scale too", {8, 1, 1},
         {flat(2, 1), flat(2, 7), transformed(4, third, 0, -0.0, true)},
         {1, 1, 7, 7, third, third, third, third}},
        {"zero-length items write nothing", {4, 1, 1},
         {flat(0, 99), flat(2, 1), transformed(0, 42, 0, 1.0), flat(2, 2)},
         {1, 1, 2, 2}},

        // d x s + o with every step rounded. Each case is a product that
        // rounds to an integer although the exact product does not; the
        // offset then cancels the integer part, so the correctly rounded
        // result is an integer exactly while a fused multiply-add or an
        // 80-bit intermediate keeps the product's error and lands just on
        // the other side of it, which truncates to another sample value.
        // Domain: pair averages 6 and 0, so d = 3, -3.
        {"3 x (170/255) - 1 is 1.0 only if the product is rounded first (fused: 0.9999999999999999)",
         {8, 1, 1},
         {flat(1, 6), flat(1, 6), flat(1, 0), flat(1, 0), transformed(2, -1, 0, 170 / 255.0), flat(2, 9)},
         {6, 6, 0, 0, 1, -3, 9, 9}},
        {"with the negative scale: -1.0, not -0.9999999999999999",
         {8, 1, 1},
         {flat(1, 6), flat(1, 6), flat(1, 0), flat(1, 0), transformed(2, 1, 0, -(170 / 255.0)), flat(2, 9)},
         {6, 6, 0, 0, -1, 3, 9, 9}},
        // Pair averages 0 and 5, so d = -2.5, 2.5.
        {"-2.5 x (204/255) + 3 is 1.0 only if the product is rounded first",
         {8, 1, 1},
         {flat(1, 0), flat(1, 0), flat(1, 5), flat(1, 5), transformed(2, 3, 0, 204 / 255.0), flat(2, 9)},
         {0, 0, 5, 5, 1, 5, 9, 9}},

        // Domain starts that a wider intermediate moves by one sample:
        // sample i holds i x i, the block takes the domain of 4 samples at
        // the start and adds 3.
        {"divisor 41, index 41: the domain starts at sample 1 (80-bit: 0)", {8, 1, 41},
         {flat(1, 0), flat(1, 1), flat(1, 4), flat(1, 9), flat(1, 16), flat(1, 25), transformed(2, 3, 41, 1.0)},
         {0, 1, 4, 9, 16, 25, -2, 8}},
        {"divisor 49, index 49: the domain starts at sample 0 (80-bit: 1)", {8, 1, 49},
         {flat(1, 0), flat(1, 1), flat(1, 4), flat(1, 9), flat(1, 16), flat(1, 25), transformed(2, 3, 49, 1.0)},
         {0, 1, 4, 9, 16, 25, 0, 6}},
    };
}

TEST(ZolfDecoderExact, FramesWithAKnownResult)
{
    for (const ExactCase& c : exactCases()) {
        SCOPED_TRACE(c.name);
        const Decoded out = decode(c.blocks, c.geometry);
        ASSERT_EQ(out.status, FrameStatus::ok);
        expectSameDoubles(out.frame, c.expected);
    }
}

// Four blocks whose domains overlap themselves and each other, with reversal
// and negative scales, so that six passes of non-integer values build up.
// The expected doubles are the format's result; a fused multiply-add changes
// samples 1, 7 and 12, an 80-bit evaluation of the sums and products changes
// samples 1, 7, 11, 12 and 13.
const std::vector<Block> tangledBlocks = {
    transformed(4, 100, 3, 200 / 255.0, true), // domain 1..8 covers itself
    flat(2, -50),
    transformed(2, 7, 0, -(77 / 255.0)),       // domain 0..3: the first block's values of this pass
    transformed(8, -3, 0, 131 / 255.0),        // domain: the whole frame, itself included
};
const Geometry tangledGeometry = {16, 1, 3};
const std::vector<double> tangledResult = {
    0x1.51ad7773c3a55p+6,  0x1.eafe722be378dp+5,  0x1.be25fd65ea27ep+6,  0x1.1d56a908303b3p+7,
    -0x1.9p+5,             -0x1.9p+5,             0x1.e5e41fba0bd23p+3,  -0x1.2f20fdd05e918p+0,
    0x1.9233f09d8d2f3p+4,  0x1.a7e102ac34635p+5,  -0x1.2ffafafafafafp+5, -0x1.16e2e2e2e2e2fp+3,
    0x1.f05a13cd87408p+2,  -0x1.84f5eadfd4c9cp+4, -0x1.09042cc0c02bp+4,  -0x1.64aafbe15b6ap+4,
};

TEST(ZolfDecoderExact, SixPassesOfOverlappingDomainsGiveTheRecordedDoubles)
{
    const Decoded out = decode(tangledBlocks, tangledGeometry);
    ASSERT_EQ(out.status, FrameStatus::ok);
    expectSameDoubles(out.frame, tangledResult);
    expectSameDoubles(reference(tangledBlocks, tangledGeometry), tangledResult);
}

TEST(ZolfDecoderExact, ThePreviousContentsOfTheFrameDoNotMatter)
{
    const double previous[] = {
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300, 0.0, 12345.5,
    };
    for (double value : previous) {
        SCOPED_TRACE(value);
        const Decoded out = decode(tangledBlocks, tangledGeometry, value);
        ASSERT_EQ(out.status, FrameStatus::ok);
        expectSameDoubles(out.frame, tangledResult);
    }
    // The same decoder used again on a frame it rebuilt before.
    ZOLFdecoder decoder(16, 1, 1, 3);
    FractalItemContainer& container = decoder.getItems().getContainer(0);
    load(container, tangledBlocks);
    std::vector<double> frame(16, -3.25);
    ASSERT_EQ(decoder.decodeFrame(frame.data(), container), FrameStatus::ok);
    ASSERT_EQ(decoder.decodeFrame(frame.data(), container), FrameStatus::ok);
    expectSameDoubles(frame, tangledResult);
}

// ---------------------------------------------------------------------------
// The order of the updates, against the step-by-step reference

struct OrderCase {
    const char* name;
    Geometry geometry;
    std::vector<Block> blocks;
    Order wrongOrder; // a deviation that must change this case's result
};

std::vector<OrderCase> orderCases()
{
    return {
        {"a domain overlapping its own block uses the values from before the block's update",
         {8, 1, 1},
         {flat(2, 10), transformed(2, 1, 0, 0.6), flat(4, -20)},
         Order::domainReadWhileWriting},
        {"reversed and overlapping its own block",
         {8, 1, 1},
         {flat(2, 10), transformed(2, 1, 2, -0.6, true), flat(4, -20)},
         Order::domainReadWhileWriting},
        {"a later block's domain covers an earlier block: it sees that pass's values",
         tangledGeometry, tangledBlocks, Order::passReadsPreviousPass},
        {"the same at twice the rate",
         {16, 2, 3},
         {transformed(8, 100, 3, 200 / 255.0, true), flat(4, -50), transformed(4, 7, 0, -(77 / 255.0)),
          transformed(16, -3, 0, 131 / 255.0)},
         Order::passReadsPreviousPass},
    };
}

TEST(ZolfDecoderOrder, MatchesTheStepByStepReference)
{
    for (const OrderCase& c : orderCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<double> expected = reference(c.blocks, c.geometry);
        ASSERT_NE(expected, reference(c.blocks, c.geometry, c.wrongOrder)) << "the case does not test its order";
        const Decoded out = decode(c.blocks, c.geometry);
        ASSERT_EQ(out.status, FrameStatus::ok);
        expectSameDoubles(out.frame, expected);
    }
}

// ---------------------------------------------------------------------------
// Items that break the frame

TEST(ZolfDecoderStatus, RefusesItemsThatDoNotFitTheFrame)
{
    struct Case {
        const char* name;
        Geometry geometry;
        std::vector<Block> blocks;
        FrameStatus status;
    };
    const Case cases[] = {
        {"no items", {4, 1, 1}, {}, FrameStatus::blocksDoNotTileFrame},
        {"blocks end short of the frame", {4, 1, 1}, {flat(2, 1)}, FrameStatus::blocksDoNotTileFrame},
        {"a block reaches past the frame", {4, 1, 1}, {flat(2, 1), flat(4, 1)}, FrameStatus::blocksDoNotTileFrame},
        {"a block longer than the frame", {4, 1, 1}, {transformed(8, 1, 0, 1.0)},
         FrameStatus::blocksDoNotTileFrame},
        {"blocks whose 32-bit lengths wrap around", {4, 1, 1}, {flat(UINT32_MAX, 1), flat(5, 1)},
         FrameStatus::blocksDoNotTileFrame},
        {"a domain reaching past the frame", {4, 1, 1}, {transformed(2, 0, 1, 1.0), flat(2, 0)},
         FrameStatus::domainOutsideFrame},
        {"a domain reaching past the frame at twice the rate", {4, 2, 1}, {transformed(4, 0, 1, 1.0), flat(4, 0)},
         FrameStatus::domainOutsideFrame},
        {"divisor 0, index 0", {4, 1, 0}, {flat(2, 0), transformed(2, 0, 0, 1.0)}, FrameStatus::domainOutsideFrame},
        {"divisor 0, index 5", {4, 1, 0}, {flat(2, 0), transformed(2, 0, 5, 1.0)}, FrameStatus::domainOutsideFrame},
        {"a domain ending exactly at the frame end", {4, 1, 1}, {flat(2, 0), transformed(2, 0, 0, 1.0)},
         FrameStatus::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.blocks, c.geometry).status, c.status);
    }
}

// Only items shorter than a base-rate sample, which no stream yields, can
// make more blocks than a frame has base-rate samples; the plan has no room
// for them and they are refused.
TEST(ZolfDecoderStatus, RefusesMoreBlocksThanBaseRateSamples)
{
    ZOLFdecoder decoder(4, 2, 1, 1);
    FractalItemContainer container(8);
    load(container, std::vector<Block>(8, transformed(1, 0.5, 0, 1.0)));
    std::vector<double> frame(8, 0.0);
    EXPECT_EQ(decoder.decodeFrame(frame.data(), container), FrameStatus::blocksDoNotTileFrame);
}

TEST(ZolfDecoder, KeepsItsGeometryAndSizesItsItems)
{
    ZOLFdecoder decoder(8, 2, 3, 41);
    EXPECT_EQ(decoder.getSamplesPerFrame(), 8u);
    EXPECT_EQ(decoder.getUpsampleFactor(), 2u);
    EXPECT_EQ(decoder.getFramesPerSuperFrame(), 3u);
    EXPECT_EQ(decoder.getDomainPositionDivisor(), 41u);
    EXPECT_EQ(decoder.getFrameLength(), 16u);
    EXPECT_EQ(decoder.getItems().getFrameCount(), 3u);
    for (std::uint32_t j = 0; j < 3; ++j)
        EXPECT_EQ(decoder.getItems().getContainer(j).getCapacity(), 8u);
}

} // namespace
