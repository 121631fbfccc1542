// Spreading a channel's unpacked blocks over the frames and rebuilding every
// channel of a super-frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "superframe/fractal_data_container.h"
#include "superframe/fractal_data_container_collection.h"
#include "superframe/raw_data_buffer.h"
#include "superframe/zolf_manager.h"

namespace {

using ZOLFdecoding::IFractalItem;
using ZOLFdecoding::SuperFrameFractaItemCollection;
using ZOLFover::DecodeFault;
using ZOLFover::DecoderParameters;
using ZOLFover::FractalDataContainer;
using ZOLFover::FractalDataContainerCollection;
using ZOLFover::RawDataBuffer;
using ZOLFover::ZOLFManager;

// One channel's unpacked super-frame, as the unpacking leaves it: one
// offset, code and length per block, one domain-index and scale byte per
// non-flat block.
struct ChannelBlocks {
    // One entry per block, and the entry decides whether the block also uses a domain-index and a
    // scale byte.
    std::vector<std::uint8_t> codes;
    std::vector<std::uint32_t> lengths;
    std::vector<double> offsets;
    std::vector<std::uint8_t> domainIndexes;
    std::vector<std::uint8_t> scales;
};

// Copies the lists into the container. The lengths and offsets must have at least as many entries
// as the codes, and the container's capacity must cover every list, as neither is checked.
void fillContainer(FractalDataContainer& target, const ChannelBlocks& blocks)
{
    for (std::size_t k = 0; k < blocks.codes.size(); ++k) {
        target.getCodes()->getData()[k] = blocks.codes[k];
        target.getLengths()->getData()[k] = blocks.lengths[k];
        target.getOffsets()->getData()[k] = blocks.offsets[k];
    }
    for (std::size_t k = 0; k < blocks.domainIndexes.size(); ++k)
        target.getDomainIndexes()->getData()[k] = blocks.domainIndexes[k];
    for (std::size_t k = 0; k < blocks.scales.size(); ++k)
        target.getScales()->getData()[k] = blocks.scales[k];
    target.getCodes()->setCount(static_cast<std::uint32_t>(blocks.codes.size()));
    target.getLengths()->setCount(static_cast<std::uint32_t>(blocks.lengths.size()));
    target.getOffsets()->setCount(static_cast<std::uint32_t>(blocks.offsets.size()));
    // Each count comes from its own list, so a test can leave out a domain-index or scale byte and
    // have loadItems notice.
    target.getDomainIndexes()->setCount(static_cast<std::uint32_t>(blocks.domainIndexes.size()));
    target.getScales()->setCount(static_cast<std::uint32_t>(blocks.scales.size()));
}

// Flat blocks of the given lengths with offsets 1, 2, 3, ...
ChannelBlocks flatBlocks(const std::vector<std::uint32_t>& lengths)
{
    ChannelBlocks blocks;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        // A code of 0x80 marks a flat block and sets no other bit.
        blocks.codes.push_back(0x80);
        blocks.lengths.push_back(lengths[k]);
        // Numbering the offsets from 1 lets a test tell which block ended up in which item.
        blocks.offsets.push_back(static_cast<double>(k + 1));
    }
    return blocks;
}

// The three item values that the placement tests compare, copied out so that they can be written
// as plain lists.
struct ItemView {
    std::uint32_t position, length;
    double offset;
};

std::vector<ItemView> itemsOfFrame(SuperFrameFractaItemCollection& items, std::uint32_t frame)
{
    std::vector<ItemView> out;
    ZOLFdecoding::FractalItemContainer& container = items.getContainer(frame);
    for (std::uint32_t i = 0; i < container.getCount(); ++i) {
        const IFractalItem& item = *container.getItem(i);
        out.push_back({item.getPosition(), item.getLength(), item.getOffset()});
    }
    return out;
}

void expectItems(const std::vector<ItemView>& actual, const std::vector<ItemView>& expected)
{
    // Stops this helper before the loop could index past the shorter list; the calling test itself
    // carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].position, expected[i].position) << "item " << i;
        EXPECT_EQ(actual[i].length, expected[i].length) << "item " << i;
        EXPECT_EQ(actual[i].offset, expected[i].offset) << "item " << i;
    }
}

// ---------------------------------------------------------------------------
// loadItems

TEST(LoadItems, BlocksAreSpreadOverTheFramesInOrder)
{
    // N = 4, U = 2, F = 2: frames of 8 output samples.
    FractalDataContainer source(8);
    // The lengths 2 + 2 + 4 fill frame 0 and the 8 fills frame 1.
    fillContainer(source, flatBlocks({2, 2, 4, 8}));
    SuperFrameFractaItemCollection items(8, 2, 4);
    ASSERT_TRUE(ZOLFManager::loadItems(source, items));
    expectItems(itemsOfFrame(items, 0), {{0, 2, 1}, {2, 2, 2}, {4, 4, 3}});
    // Positions count from the start of the frame, so the fourth block is at 0 and not at 8.
    expectItems(itemsOfFrame(items, 1), {{0, 8, 4}});
}

// The shortest blocks here are 2 output samples long, so a frame of 8 takes four of them, exactly
// its item capacity. The fourth must still be accepted, since the count is 3 when it is checked.
TEST(LoadItems, AFrameOfOneBasePerSampleBlocksUsesEveryItem)
{
    FractalDataContainer source(8);
    fillContainer(source, flatBlocks({2, 2, 2, 2, 8}));
    SuperFrameFractaItemCollection items(8, 2, 4);
    ASSERT_TRUE(ZOLFManager::loadItems(source, items));
    EXPECT_EQ(items.getContainer(0).getCount(), 4u);
    expectItems(itemsOfFrame(items, 0), {{0, 2, 1}, {2, 2, 2}, {4, 2, 3}, {6, 2, 4}});
    expectItems(itemsOfFrame(items, 1), {{0, 8, 5}});
}

TEST(LoadItems, FlatBlocksTakeNoDomainOrScaleByte)
{
    // 0x83 flat, then 0x3D: length exponent 1, reversed, negative, domain
    // index bits 8-10 = 5.
    FractalDataContainer source(4);
    // Two blocks but only one domain-index and one scale byte: if the flat block used them up, the
    // second block would find none and the load would fail.
    fillContainer(source, {{0x83, 0x3D}, {8, 2}, {11, -12}, {0x10}, {51}});
    // One frame of 10 samples, covered by 8 + 2.
    SuperFrameFractaItemCollection items(10, 1, 4);
    ASSERT_TRUE(ZOLFManager::loadItems(source, items));
    ASSERT_EQ(items.getContainer(0).getCount(), 2u);

    const IFractalItem& first = *items.getContainer(0).getItem(0);
    EXPECT_TRUE(first.isFlat());
    EXPECT_EQ(first.getOffset(), 11);
    EXPECT_EQ(first.getLength(), 8u);
    EXPECT_EQ(first.getPosition(), 0u);

    const IFractalItem& second = *items.getContainer(0).getItem(1);
    EXPECT_FALSE(second.isFlat());
    EXPECT_TRUE(second.isReversed());
    // The low three bits of 0x3D are 5 and the domain byte is 0x10, which gives 5 * 256 + 16 =
    // 1296.
    EXPECT_EQ(second.getDomainIndex(), 1296u);
    // The scale byte 51 stands for 51 / 255 = 0.2, and bit 3 of the code makes it negative.
    EXPECT_EQ(second.getScale(), -(51 / 255.0));
    EXPECT_EQ(second.getScale(), -0.2);
    EXPECT_EQ(second.getOffset(), -12);
    EXPECT_EQ(second.getLength(), 2u);
    EXPECT_EQ(second.getPosition(), 8u);
}

TEST(LoadItems, CodeBitsOfTransformedBlocks)
{
    // One transformed block per case: its code, its two extra bytes and the values expected in the
    // item.
    struct Case {
        std::uint8_t code, domainByte, scaleByte;
        bool reversed;
        std::uint32_t domainIndex;
        double scale;
    };
    // Bit 4 means reversed, bit 3 negative, and bits 0-2 sit above the domain byte. For example
    // 0x07 with 0xFF gives 7 * 256 + 255 = 2047, and 0x1F with 0x2A gives 0x72A with both flags
    // set.
    const Case cases[] = {
        {0x00, 0x00, 0, false, 0, 0.0},
        {0x00, 0x00, 255, false, 0, 1.0},
        {0x08, 0x00, 255, false, 0, -1.0},
        {0x08, 0x01, 0, false, 1, -0.0},
        {0x10, 0xFF, 128, true, 255, 128 / 255.0},
        {0x07, 0xFF, 1, false, 2047, 1 / 255.0},
        {0x1F, 0x2A, 254, true, 0x72A, -(254 / 255.0)},
        // Bits 5-6 are the length exponent and change nothing here.
        {0x61, 0x2A, 51, false, 298, 0.2},
    };
    for (const Case& c : cases) {
        FractalDataContainer source(1);
        // The single block of length 4 fills the whole frame, so the load succeeds whatever the
        // code bits say.
        fillContainer(source, {{c.code}, {4}, {0.5}, {c.domainByte}, {c.scaleByte}});
        SuperFrameFractaItemCollection items(4, 1, 4);
        ASSERT_TRUE(ZOLFManager::loadItems(source, items));
        const IFractalItem& item = *items.getContainer(0).getItem(0);
        // The code is converted to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int{c.code});
        EXPECT_FALSE(item.isFlat());
        EXPECT_EQ(item.isReversed(), c.reversed);
        EXPECT_EQ(item.getDomainIndex(), c.domainIndex);
        EXPECT_EQ(item.getScale(), c.scale);
        // 0.0 and -0.0 compare equal, so the sign of a zero scale needs a check of its own.
        EXPECT_EQ(std::signbit(item.getScale()), std::signbit(c.scale));
    }
}

TEST(LoadItems, CursorsCarryOnFromFrameToFrame)
{
    // Frame 0: one transformed block; frame 1: a flat and a transformed one,
    // which takes the second domain-index and scale bytes.
    FractalDataContainer source(8);
    // 0x81 is flat, while 0x40 and 0x20 are transformed, so the third block must get the second
    // entries, 9 and 20.
    fillContainer(source, {{0x40, 0x81, 0x20}, {4, 2, 2}, {1, 2, 3}, {7, 9}, {10, 20}});
    SuperFrameFractaItemCollection items(4, 2, 4);
    ASSERT_TRUE(ZOLFManager::loadItems(source, items));
    expectItems(itemsOfFrame(items, 0), {{0, 4, 1}});
    expectItems(itemsOfFrame(items, 1), {{0, 2, 2}, {2, 2, 3}});
    const IFractalItem& last = *items.getContainer(1).getItem(1);
    // A cursor restarted at each frame would give 7 here, and one that also counted flat blocks
    // would run past the two bytes.
    EXPECT_EQ(last.getDomainIndex(), 9u);
    EXPECT_EQ(last.getScale(), 20 / 255.0);
}

TEST(LoadItems, RefusesBlocksThatDoNotTileTheFrames)
{
    struct Case {
        const char* name;
        // The lists are written by hand, so the last two cases can hold fewer extra bytes than
        // their codes call for.
        ChannelBlocks blocks;
        std::uint32_t frameLength, frames, itemsPerFrame;
    };
    // With frames of 4, the lengths 2, 4, 2 fail at 2 + 4 = 6 and the lengths 4, 2 leave frame 1
    // at 2. Three blocks of 4 leave one unused after two frames. The four blocks of 1 would fit in
    // length, but the third finds both items taken.
    const Case cases[] = {
        {"a block straddles the end of frame 0", flatBlocks({2, 4, 2}), 4, 2, 4},
        {"the blocks run out before the last frame is covered", flatBlocks({4, 2}), 4, 2, 4},
        {"blocks left over after the last frame", flatBlocks({4, 4, 4}), 4, 2, 4},
        {"a block of length 0", flatBlocks({2, 0, 2}), 4, 1, 4},
        {"a block longer than the frame", flatBlocks({8}), 4, 2, 4},
        {"more blocks in a frame than it has items", flatBlocks({1, 1, 1, 1}), 4, 1, 2},
        {"a transformed block without its domain-index byte", {{0x81, 0x20}, {2, 2}, {0, 0}, {}, {}}, 4, 1, 4},
        {"a transformed block without its scale byte", {{0x20}, {4}, {0}, {3}, {}}, 4, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no counts or bytes carry over from the one before; 8 entries
        // are enough for the longest list.
        FractalDataContainer source(8);
        fillContainer(source, c.blocks);
        SuperFrameFractaItemCollection items(c.frameLength, c.frames, c.itemsPerFrame);
        EXPECT_FALSE(ZOLFManager::loadItems(source, items));
    }
}

// A frame of length 0 is covered from the start, so no block is read, and a load with no blocks
// counts as an exact tiling.
TEST(LoadItems, FramesOfLengthZeroStayEmpty)
{
    FractalDataContainer source(4);
    fillContainer(source, flatBlocks({}));
    SuperFrameFractaItemCollection items(0, 3, 0);
    EXPECT_TRUE(ZOLFManager::loadItems(source, items));
    for (std::uint32_t j = 0; j < 3; ++j)
        EXPECT_EQ(items.getContainer(j).getCount(), 0u);
}

// ---------------------------------------------------------------------------
// decodeChannels

DecoderParameters parameters(std::uint32_t F, std::uint32_t N, std::uint32_t U, std::uint32_t channels,
                             std::uint32_t divisor = 1)
{
    // The mixing selector keeps its default. The manager's constructor reads neither it nor the
    // sample width.
    DecoderParameters p;
    p.framesPerSuperFrame = F;
    p.samplesPerFrame = N;
    p.upsampleFactor = U;
    p.channelCount = channels;
    p.bitsPerSample = 16;
    p.domainPositionDivisor = divisor;
    return p;
}

// Returns a copy of the whole channel, so it can be compared with a plain vector.
std::vector<double> channelOf(RawDataBuffer& buffer, std::uint32_t channel)
{
    const double* data = buffer.getChannel(channel)->getData();
    return std::vector<double>(data, data + buffer.getSize());
}

// Gives the output a known content before decoding, so that samples left unwritten can be
// recognised.
void fillChannels(RawDataBuffer& buffer, double value)
{
    for (std::uint32_t c = 0; c < buffer.getCount(); ++c)
        for (std::uint32_t k = 0; k < buffer.getSize(); ++k)
            buffer.getChannel(c)->getData()[k] = value;
}

TEST(ZolfManager, OneDecoderPerChannelWithTheStreamGeometry)
{
    // The values 3, 8, 2 and 41 all differ, so arguments swapped on the way to the decoder would
    // show up below.
    ZOLFManager manager(parameters(3, 8, 2, 2, 41));
    ASSERT_EQ(manager.getDecoderCount(), 2u);
    for (std::uint32_t c = 0; c < 2; ++c) {
        ZOLFdecoding::ZOLFdecoder& decoder = manager.getDecoder(c);
        EXPECT_EQ(decoder.getSamplesPerFrame(), 8u);
        EXPECT_EQ(decoder.getUpsampleFactor(), 2u);
        EXPECT_EQ(decoder.getFramesPerSuperFrame(), 3u);
        EXPECT_EQ(decoder.getDomainPositionDivisor(), 41u);
    }
    // Each decoder holds the items of its own channel, so two channels must not share one.
    EXPECT_NE(&manager.getDecoder(0), &manager.getDecoder(1));
    // Index 2 is the first past two decoders, and the checked lookup answers it with an exception.
    EXPECT_THROW(manager.getDecoder(2), std::out_of_range);
}

// With no decoders the channel loop never runs, and that counts as success.
TEST(ZolfManager, NoChannelsDoesNothing)
{
    ZOLFManager manager(parameters(1, 8, 1, 0));
    EXPECT_EQ(manager.getDecoderCount(), 0u);
    RawDataBuffer output(8, 0);
    FractalDataContainerCollection channels(0, 8);
    EXPECT_EQ(manager.decodeChannels(output, channels), DecodeFault::none);
}

TEST(ZolfManager, RebuildsEachFrameAtItsPlaceInEachChannel)
{
    // N = 4, U = 2, F = 2; frame 1 starts at entry 8.
    ZOLFManager manager(parameters(2, 4, 2, 2));
    // Each channel needs F * N * U = 2 * 4 * 2 = 16 entries.
    RawDataBuffer output(16, 2);
    // NaN compares unequal to everything, itself included, so a sample the decoder skipped fails
    // the checks below.
    fillChannels(output, std::numeric_limits<double>::quiet_NaN());
    FractalDataContainerCollection channels(2, 8);
    fillContainer(channels.getChannelData(0), flatBlocks({2, 2, 4, 8}));
    // Channel 1: a transformed block of 4 whose domain is all of frame 0,
    // then flat blocks.
    fillContainer(channels.getChannelData(1), {{0x40, 0x82, 0x83}, {4, 4, 8}, {0.5, -3, 6}, {0}, {255}});
    ASSERT_EQ(manager.decodeChannels(output, channels), DecodeFault::none);

    // A flat block repeats its offset over its length: two 1s, two 2s, four 3s, and eight 4s in
    // frame 1.
    EXPECT_EQ(channelOf(output, 0), (std::vector<double>{1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4}));
    const std::vector<double> second = channelOf(output, 1);
    // The second block covers entries 4 to 7 and the third all of frame 1, entries 8 to 15.
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(second[k], -3);
    for (int k = 8; k < 16; ++k)
        EXPECT_EQ(second[k], 6);
    // The first block's domain is frame 0 itself; its values keep the
    // block's mean at its offset.
    EXPECT_EQ(second[0] + second[1] + second[2] + second[3], 2.0);
}

TEST(ZolfManager, ReportsWhyAChannelCouldNotBeRebuilt)
{
    struct Case {
        const char* name;
        ChannelBlocks channel1;
        // Applies to both channels, so a value that is too small already stops the work at channel
        // 0.
        std::uint32_t rawSamples; // of the output buffer
        DecodeFault fault;
    };
    // Frames are 4 samples long. The first case fails in loadItems at 2 + 4 = 6. The blocks of the
    // second tile both frames, so its fault can only come from decoding a frame. The third needs 2
    // * 4 = 8 entries but has 7, and is refused before a block is loaded.
    const Case cases[] = {
        {"blocks straddle the end of frame 0", flatBlocks({2, 4, 2}), 8, DecodeFault::blocksDoNotTileFrame},
        {"a domain reaching past its frame", {{0x20, 0x81, 0x82}, {2, 2, 4}, {0, 0, 0}, {1}, {9}}, 8,
         DecodeFault::domainOutsideFrame},
        {"an output buffer shorter than the super-frame", flatBlocks({4, 4}), 7, DecodeFault::decodingError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // F = 2, N = 4, U = 1.
        ZOLFManager manager(parameters(2, 4, 1, 2));
        RawDataBuffer output(c.rawSamples, 2);
        FractalDataContainerCollection channels(2, 8);
        // Channel 0 gets valid blocks, so in the first two cases the fault must come from channel
        // 1.
        fillContainer(channels.getChannelData(0), flatBlocks({4, 4}));
        fillContainer(channels.getChannelData(1), c.channel1);
        EXPECT_EQ(manager.decodeChannels(output, channels), c.fault);
    }
}

} // namespace
