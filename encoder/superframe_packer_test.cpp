/*
 * Builds random blocks twice, as encoder blocks and as the reference packer's fields, and checks
 * that both packers give the same bytes. Codes are compared block by block first, which tells a
 * wrong code from a wrong layout. The predicted size is then held against the bytes really packed.
 */
#include "encoder/superframe_packer.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/zolf_file_builder.h"

namespace {

using namespace ZOLFencoding;

// The packer lays out what the test support's reference packer does, for
// random blocks of every kind and every sample width.
TEST(SuperFramePacker, MatchesTheReferenceLayout)
{
    // The fixed seed repeats the same blocks on every run, so a failure can be reproduced.
    std::mt19937 random(3);
    for (std::uint32_t bits : {8u, 16u, 32u}) {
        for (int channelCount : {1, 2, 3}) {
            std::vector<BlockList> channels(static_cast<std::size_t>(channelCount));
            std::vector<std::vector<zolftest::BlockFields>> reference(static_cast<std::size_t>(channelCount));
            for (int c = 0; c < channelCount; ++c) {
                for (int b = 0; b < 40; ++b) {
                    Block block;
                    block.flat = random() % 3 == 0;
                    // Flat blocks draw exponents 0 to 11, transformed ones only 0 to 3.
                    block.exponent = static_cast<std::uint8_t>(block.flat ? random() % 12 : random() % 4);
                    block.domainIndex = static_cast<std::uint16_t>(random() % 2048);
                    block.reversed = random() % 2;
                    block.negative = random() % 2;
                    block.scaleByte = static_cast<std::uint8_t>(random());
                    // The right shift keeps the top bits and the sign, so the offset fits the
                    // sample width: 8 bits shift by 24 and give -128 to 127.
                    block.offset = static_cast<std::int32_t>(random()) >> (32 - bits);
                    channels[static_cast<std::size_t>(c)].push_back(block);
                    const int scale = block.negative ? -block.scaleByte : block.scaleByte;
                    reference[static_cast<std::size_t>(c)].push_back(
                        block.flat ? zolftest::flatBlock(block.exponent, block.offset)
                                   : zolftest::transformedBlock(block.exponent, block.domainIndex, scale,
                                                                block.reversed, block.offset));
                    // A signed scale cannot carry the sign of zero, as -0 is 0, so the reference
                    // block is given the flag directly.
                    if (!block.flat && block.scaleByte == 0)
                        reference[static_cast<std::size_t>(c)].back().negative = block.negative;
                    EXPECT_EQ(codeOf(block), zolftest::codeOf(reference[static_cast<std::size_t>(c)].back()));
                }
            }
            const auto packed = packSuperFrame(channels, bits / 8);
            EXPECT_EQ(packed, zolftest::packSuperFrame(reference, bits));
            EXPECT_EQ(packed.size(), packedSize(channels, bits / 8));
        }
    }
}

} // namespace
