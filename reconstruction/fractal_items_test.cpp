// The storage of a channel's fractal items: items, the per-frame containers
// and the per-super-frame collection.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include "reconstruction/fractal_item.h"
#include "reconstruction/fractal_item_container.h"
#include "reconstruction/super_frame_fracta_item_collection.h"
#include "tests/support/expect_invalid_subscript.h"

namespace {

using ZOLFdecoding::FractalItem;
using ZOLFdecoding::FractalItemContainer;
using ZOLFdecoding::IFractalItem;
using ZOLFdecoding::SuperFrameFractaItemCollection;

using zolftest::expectInvalidSubscript;

TEST(FractalItem, NewItemIsAllZeroAndGettersReadTheFields)
{
    FractalItem item;
    EXPECT_EQ(item.getOffset(), 0.0);
    EXPECT_EQ(item.getLength(), 0u);
    EXPECT_FALSE(item.isFlat());
    EXPECT_FALSE(item.isReversed());
    EXPECT_EQ(item.getDomainIndex(), 0u);
    EXPECT_EQ(item.getScale(), 0.0);
    EXPECT_EQ(item.getPosition(), 0u);

    item.offset = -16.5;
    item.length = 8;
    item.flat = 1;
    item.reversed = 1;
    // 2047 is 2^11 - 1, the largest index that 11 bits hold.
    item.domainIndex = 2047;
    // The expected value below repeats this expression, so both sides round alike and can be
    // compared exactly.
    item.scale = -(51 / 255.0);
    item.position = 24;
    // Reading through the interface shows that the virtual getters return what was written
    // straight to the fields.
    const IFractalItem& view = item;
    EXPECT_EQ(view.getOffset(), -16.5);
    EXPECT_EQ(view.getLength(), 8u);
    EXPECT_TRUE(view.isFlat());
    EXPECT_TRUE(view.isReversed());
    EXPECT_EQ(view.getDomainIndex(), 2047u);
    EXPECT_EQ(view.getScale(), -(51 / 255.0));
    EXPECT_EQ(view.getPosition(), 24u);
}

TEST(FractalItemContainer, NeverFilledHasCountZeroAndOwnsDistinctItems)
{
    FractalItemContainer container(4);
    EXPECT_EQ(container.getCount(), 0u);
    EXPECT_EQ(container.getCapacity(), 4u);
    std::set<IFractalItem*> seen;
    // Items can be reached before any is taken, because getItem ignores count, which is still 0
    // here.
    for (std::uint32_t i = 0; i < 4; ++i) {
        IFractalItem* item = container.getItem(i);
        ASSERT_NE(item, nullptr);
        seen.insert(item);
    }
    // The set drops repeated pointers, so a size of 4 means that no two slots share an item.
    EXPECT_EQ(seen.size(), 4u);
}

TEST(FractalItemContainer, GetItemIsBoundedByItemsOwnedNotByCount)
{
    FractalItemContainer container(3);
    FractalItem& first = container.takeNextItem();
    first.offset = 7.0;
    ASSERT_EQ(container.getCount(), 1u);

    EXPECT_EQ(container.getItem(0), &first);
    // Between count and the number owned: a stale item, no error.
    EXPECT_NO_THROW(container.getItem(container.getCount()));
    // Index 2 is the last item owned and 3 the first past the end, although only one item has been
    // taken.
    EXPECT_NO_THROW(container.getItem(2));
    expectInvalidSubscript([&] { container.getItem(3); });
    // The largest index must fail like any other: it is compared directly with the size, with no
    // arithmetic that could wrap.
    expectInvalidSubscript([&] { container.getItem(UINT32_MAX); });
}

TEST(FractalItemContainer, FillingTakesItemsInOrderUpToTheLastOwned)
{
    FractalItemContainer container(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        FractalItem& item = container.takeNextItem();
        // Compares addresses, not values: the item taken i-th has to be the very object that
        // getItem(i) returns.
        EXPECT_EQ(&item, container.getItem(i));
        EXPECT_EQ(container.getCount(), i + 1);
    }
    // A block more than the frame can hold fails and leaves the count.
    expectInvalidSubscript([&] { container.takeNextItem(); });
    // The failed take threw before its increment, so count stays at 3 instead of reaching 4.
    EXPECT_EQ(container.getCount(), 3u);

    // The next frame starts over with the same items.
    container.clear();
    EXPECT_EQ(container.getCount(), 0u);
    // The order in which the two arguments are evaluated does not matter, since getItem does not
    // depend on count.
    EXPECT_EQ(&container.takeNextItem(), container.getItem(0));
}

TEST(FractalItemContainer, ContainerOfNoItemsFailsEveryAccess)
{
    FractalItemContainer container(0);
    EXPECT_EQ(container.getCount(), 0u);
    expectInvalidSubscript([&] { container.getItem(0); });
    // With no items, count 0 is already out of range, so even the first take fails.
    expectInvalidSubscript([&] { container.takeNextItem(); });
}

TEST(SuperFrameFractaItemCollection, HoldsOneContainerPerFrameSizedForOneItemPerSample)
{
    // Frame length 16 differs from the 8 items per frame on purpose: each capacity must follow the
    // third argument, not the first.
    SuperFrameFractaItemCollection collection(16, 3, 8);
    EXPECT_EQ(collection.getFrameLength(), 16u);
    EXPECT_EQ(collection.getFrameCount(), 3u);
    std::set<FractalItemContainer*> seen;
    for (std::uint32_t j = 0; j < 3; ++j) {
        FractalItemContainer& container = collection.getContainer(j);
        EXPECT_EQ(container.getCapacity(), 8u);
        EXPECT_EQ(container.getCount(), 0u);
        seen.insert(&container);
    }
    // Three distinct addresses mean that each frame has a container of its own, so filling one
    // leaves the others' counts alone.
    EXPECT_EQ(seen.size(), 3u);
    expectInvalidSubscript([&] { collection.getContainer(3); });
}

TEST(SuperFrameFractaItemCollection, ZeroFramesOrZeroItemsPerFrame)
{
    SuperFrameFractaItemCollection noFrames(8, 0, 4);
    EXPECT_EQ(noFrames.getFrameCount(), 0u);
    // Without frames the error comes from getContainer itself.
    expectInvalidSubscript([&] { noFrames.getContainer(0); });

    // Here both containers exist, so getContainer(j) succeeds and it is getItem(0) that throws,
    // with the same message.
    SuperFrameFractaItemCollection emptyFrames(8, 2, 0);
    EXPECT_EQ(emptyFrames.getFrameCount(), 2u);
    for (std::uint32_t j = 0; j < 2; ++j)
        expectInvalidSubscript([&] { emptyFrames.getContainer(j).getItem(0); });
}

} // namespace
