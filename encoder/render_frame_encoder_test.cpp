#include "encoder/render_frame_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "encoder/frame_simulator.h"
#include "tests/support/frame_shapes.h"

namespace {

using namespace ZOLFencoding;

using zolftest::frameShapeAt;
using Shape = zolftest::FrameShape;

struct RenderCase {
    const char* name;
    Shape shape;
    std::uint32_t factor;
    bool anchored; // channel 0: offsets taken from the data chunk
    bool keepsBase; // offsets must stay within 1 of each block's mean
};

class RenderFrameEncoderCase : public testing::TestWithParam<RenderCase> {};

// target points into the vectors beside it. Moving a Frame keeps those buffers and so the
// pointers; a copy would still point into the original.
struct Frame {
    std::vector<double> centre;
    std::vector<std::int32_t> anchors;
    std::vector<double> low, high; // per base-rate sample
    FrameTarget target;
};

Frame frameOf(const RenderCase& c, std::uint32_t n)
{
    Frame f;
    // The fixed seed gives the same noise on each run.
    std::mt19937 random(5);
    f.centre.resize(std::size_t{n} * c.factor);
    for (std::uint32_t k = 0; k < f.centre.size(); ++k)
        f.centre[k] = frameShapeAt(c.shape, k, c.factor, random);
    for (std::uint32_t i = 0; i < n; ++i) {
        double mean = 0.0;
        for (std::uint32_t j = 0; j < c.factor; ++j)
            mean += f.centre[i * c.factor + j] / c.factor;
        // Rounding moves the mean by at most 0.5, so the anchor lies within the limits of 1 either
        // side. A mean of 10.4 gives anchor 10 and limits 9.4 and 11.4.
        f.anchors.push_back(static_cast<std::int32_t>(std::lround(mean)));
        f.low.push_back(mean - 1.0);
        f.high.push_back(mean + 1.0);
    }
    f.target.centre = f.centre.data();
    f.target.anchors = c.anchored ? f.anchors.data() : nullptr;
    f.target.offsetMin = -32768;
    f.target.offsetMax = 32767;
    f.target.lambda = 64.0;
    f.target.offsetLow = c.keepsBase ? f.low.data() : nullptr;
    f.target.offsetHigh = c.keepsBase ? f.high.data() : nullptr;
    return f;
}

// The frame the encoder reports is what the decoder's reconstruction
// rebuilds from the blocks; the blocks tile the frame; channel 0's offsets
// are its anchors; at factor 1 every sample is its block's offset, within
// what the base rate accepts.
TEST_P(RenderFrameEncoderCase, ReportsWhatTheDecoderRebuildsAndKeepsTheBaseRate)
{
    const RenderCase& c = GetParam();
    const std::uint32_t n = 256;
    Frame f = frameOf(c, n);
    RenderFrameEncoder encoder(n, c.factor, c.factor, 2, 128);
    std::vector<double> decoded(std::size_t{n} * c.factor), rebuilt(decoded.size()), base(n);
    BlockList blocks;
    const FrameOutcome outcome = encoder.encode(f.target, blocks, decoded.data());
    EXPECT_FALSE(outcome.simulationMismatch);
    EXPECT_TRUE(outcome.withinTolerance);

    // A fresh simulator with the encoder's own parameters, so state left inside the encoder cannot
    // hide a difference.
    FrameSimulator simulator(n, c.factor, c.factor);
    ASSERT_EQ(simulator.render(blocks, rebuilt.data()), ZOLFdecoding::FrameStatus::ok);
    // Exact equality of doubles: the same blocks have to give the same samples bit for bit, not
    // merely close ones.
    EXPECT_EQ(rebuilt, decoded);
    FrameSimulator baseSimulator(n, 1, c.factor);
    ASSERT_EQ(baseSimulator.render(blocks, base.data()), ZOLFdecoding::FrameStatus::ok);

    std::uint32_t at = 0;
    std::uint32_t bytes = 0;
    for (const Block& block : blocks) {
        if (!block.flat) {
            EXPECT_EQ(block.length(), 1u);
        }
        // at still stands on the block's first sample here, and that is the anchor a merged block
        // takes. The loop below moves it on.
        if (c.anchored) {
            EXPECT_EQ(block.offset, f.anchors[at]);
        }
        for (std::uint32_t j = 0; j < block.length(); ++j, ++at) {
            EXPECT_EQ(base[at], block.offset);
            if (c.keepsBase) {
                EXPECT_GE(base[at], f.low[at]) << "sample " << at;
                EXPECT_LE(base[at], f.high[at]) << "sample " << at;
            }
        }
        bytes += blockBytes(block, !c.anchored, 2);
    }
    // Blocks that overlapped or left a gap would make the lengths add up to something other than
    // n.
    EXPECT_EQ(at, n);
    EXPECT_EQ(bytes, outcome.bytes);
    EXPECT_EQ(std::vector<double>(encoder.getBaseFrame(), encoder.getBaseFrame() + n), base);
}

// The noise case leaves the lower and upper limits null, so its offsets are bound by the anchors
// and the overall 16-bit range.
const RenderCase renderCases[] = {
    {"sine_anchored_x4", Shape::sine, 4, true, true},
    {"sine_stored_x4", Shape::sine, 4, false, true},
    {"steps_stored_x2", Shape::steps, 2, false, true},
    {"noise_master_x4", Shape::noise, 4, true, false},
    {"constant_x4", Shape::constant, 4, true, true},
};

// The name field ends the test's name, so it has to be unique among the cases.
INSTANTIATE_TEST_SUITE_P(Frames, RenderFrameEncoderCase, testing::ValuesIn(renderCases),
                         [](const testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

// The collage is what the bytes buy: on smooth material the render is far
// closer to its target than holding each base-rate sample, and a constant
// costs one flat block.
TEST(RenderFrameEncoder, RendersSmoothMaterialFarBetterThanAHold)
{
    const std::uint32_t n = 256;
    Frame f = frameOf({"sine", Shape::sine, 4, true, true}, n);
    RenderFrameEncoder encoder(n, 4, 4, 2, 128);
    std::vector<double> decoded(std::size_t{n} * 4);
    BlockList collage, hold;
    const FrameOutcome rendered = encoder.encode(f.target, collage, decoded.data());
    // This overwrites decoded, which does no harm because only the two outcomes are compared.
    const FrameOutcome held = encoder.encodeFlat(f.target, hold, decoded.data());
    EXPECT_LT(rendered.error * 100.0, held.error); // 20 dB
    EXPECT_LT(held.bytes, rendered.bytes);

    Frame constant = frameOf({"constant", Shape::constant, 4, true, true}, n);
    BlockList blocks;
    encoder.encode(constant.target, blocks, decoded.data());
    // 256 is a power of two, so a single merge can span the frame. The list has to start empty, as
    // encode appends to it.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(blocks[0].flat);
    EXPECT_EQ(blocks[0].length(), n);
}

// The rebuild at factor 1 without the passes gives what the decoder's
// passes give, status and samples, on random frames of flat runs and
// one-sample transformed blocks, some of whose domains leave the frame at
// factor 1 or whose blocks overrun it or fall short of it.
TEST(RenderFrameEncoder, OffsetsAtBaseRateAreWhatTheDecoderRebuilds)
{
    std::mt19937 random(20);
    int rebuilt = 0;
    for (const std::uint32_t divisor : {1u, 2u, 3u, 4u, 7u}) {
        for (int trial = 0; trial < 300; ++trial) {
            const std::uint32_t n = 1u << (2 + trial % 6);
            BlockList blocks;
            std::uint32_t covered = 0;
            const std::uint32_t goal = n + (trial % 11 == 0 ? 1 : 0) - (trial % 13 == 0 ? 1 : 0);
            while (covered < goal) {
                Block block;
                block.offset = static_cast<std::int32_t>(random() % 2001) - 1000;
                if (random() % 2 == 0) {
                    block.flat = false;
                    block.reversed = random() % 2 == 0;
                    block.negative = random() % 2 == 0;
                    block.scaleByte = static_cast<std::uint8_t>(random() % 256);
                    // Now and then past the frame's end.
                    const std::uint32_t indexes = random() % 64 == 0 ? 2 * n * divisor + 4 : (n - 1) * divisor;
                    block.domainIndex = static_cast<std::uint16_t>(random() % indexes);
                } else {
                    while (covered + (2u << block.exponent) <= goal && random() % 2 == 0)
                        ++block.exponent;
                }
                blocks.push_back(block);
                covered += block.length();
            }
            FrameSimulator simulator(n, 1, divisor);
            std::vector<double> expected(n, -1.0), got(n, -1.0);
            const ZOLFdecoding::FrameStatus status = simulator.render(blocks, expected.data());
            ZOLFdecoding::FrameStatus shortcut = ZOLFdecoding::FrameStatus::ok;
            ASSERT_TRUE(offsetsAtBaseRate(blocks, n, divisor, got.data(), shortcut));
            ASSERT_EQ(shortcut == ZOLFdecoding::FrameStatus::ok, status == ZOLFdecoding::FrameStatus::ok)
                << "divisor " << divisor << ", trial " << trial;
            if (status == ZOLFdecoding::FrameStatus::ok) {
                ++rebuilt;
                EXPECT_EQ(shortcut, status);
                EXPECT_EQ(got, expected) << "divisor " << divisor << ", trial " << trial;
            }
        }
    }
    EXPECT_GT(rebuilt, 500);
    EXPECT_LT(rebuilt, 1400);
    // A longer transformed block is left to the decoder.
    BlockList longer(1);
    longer[0].flat = false;
    longer[0].exponent = 1;
    std::vector<double> frame(2);
    ZOLFdecoding::FrameStatus status = ZOLFdecoding::FrameStatus::ok;
    EXPECT_FALSE(offsetsAtBaseRate(longer, 2, 1, frame.data(), status));
}

} // namespace
