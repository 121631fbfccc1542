#include "encoder/frame_encoder.h"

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

struct FrameCase {
    const char* name;
    Shape shape;
    bool anchored; // channel 0: offsets taken from the data chunk
    double tolerance;
};

class FrameEncoderCase : public testing::TestWithParam<FrameCase> {};

// What the encoder predicts for a frame is exactly what the decoder's own
// reconstruction rebuilds from the blocks, the blocks tile the frame, and
// every sample is within the tolerance.
TEST_P(FrameEncoderCase, PredictsTheDecoderAndKeepsItsPromise)
{
    const FrameCase& c = GetParam();
    const std::uint32_t n = 256;
    std::mt19937 random(11);
    std::vector<double> centre(n), low(n), high(n), decoded(n), rebuilt(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        centre[k] = std::round(frameShapeAt(c.shape, k, 1, random));
        low[k] = centre[k] - c.tolerance;
        high[k] = centre[k] + c.tolerance;
    }
    std::vector<std::int32_t> anchors(n);
    for (std::uint32_t i = 0; i < n; ++i)
        anchors[i] = static_cast<std::int32_t>(centre[i]);

    FrameTarget target;
    target.centre = centre.data();
    target.low = low.data();
    target.high = high.data();
    target.anchors = c.anchored ? anchors.data() : nullptr;
    target.offsetMin = -32768;
    target.offsetMax = 32767;

    FrameEncoder encoder(n, 1, 2, SearchSettings{});
    BlockList blocks;
    const FrameOutcome outcome = encoder.encode(target, blocks, decoded.data());
    EXPECT_FALSE(outcome.simulationMismatch);
    EXPECT_TRUE(outcome.withinTolerance);

    std::uint32_t covered = 0;
    std::uint32_t bytes = 0;
    for (Block& block : blocks) {
        covered += block.length();
        bytes += blockBytes(block, !c.anchored, 2);
        if (c.anchored) { // what the decoder takes from the data chunk
            EXPECT_EQ(block.offset, anchors[covered - block.length()]);
        }
    }
    EXPECT_EQ(covered, n);
    EXPECT_EQ(bytes, outcome.bytes);

    FrameSimulator simulator(n, 1, 1);
    ASSERT_EQ(simulator.render(blocks, rebuilt.data()), ZOLFdecoding::FrameStatus::ok);
    EXPECT_EQ(rebuilt, decoded);
    for (std::uint32_t k = 0; k < n; ++k)
        ASSERT_LE(std::fabs(rebuilt[k] - centre[k]), c.tolerance) << "sample " << k;
}

const FrameCase frameCases[] = {
    {"steps_exact", Shape::steps, true, 0.0},
    {"steps_stored_offsets", Shape::steps, false, 0.0},
    {"sine_one_lsb", Shape::sine, true, 1.0},
    {"sine_loose", Shape::sine, false, 64.0},
    {"noise_loose", Shape::noise, false, 300.0},
    {"constant_one_block", Shape::constant, false, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameEncoderCase, testing::ValuesIn(frameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Self-similar material is where the fractal blocks pay: a cell holding an
// edge of a square wave is the decimated copy of an earlier stretch twice
// as long around an edge, so it is coded exactly by one transformed block,
// cheaper than two flat halves with their stored offsets.
TEST(FrameEncoder, CodesARepeatingPatternWithTransformedBlocks)
{
    const std::uint32_t n = 512;
    std::vector<double> centre(n), decoded(n);
    for (std::uint32_t k = 0; k < n; ++k)
        centre[k] = (k / 20) % 2 == 0 ? -400.0 : 400.0;
    FrameTarget target;
    target.centre = centre.data();
    target.low = centre.data();
    target.high = centre.data();
    target.offsetMin = -32768;
    target.offsetMax = 32767;
    FrameEncoder encoder(n, 1, 2, SearchSettings{});
    BlockList blocks;
    const FrameOutcome outcome = encoder.encode(target, blocks, decoded.data());
    EXPECT_TRUE(outcome.withinTolerance);
    EXPECT_EQ(decoded, centre);
    int transformed = 0;
    for (const Block& block : blocks)
        transformed += block.flat ? 0 : 1;
    EXPECT_GT(transformed, 0);
}

} // namespace
