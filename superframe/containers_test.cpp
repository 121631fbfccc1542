// The buffers that carry one super-frame through decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <set>
#include <stdexcept>

#include "reconstruction/array_allocation.h"
#include "superframe/double_container.h"
#include "superframe/fractal_data_container.h"
#include "superframe/fractal_data_container_collection.h"
#include "superframe/raw_data_buffer.h"
#include "tests/support/expect_invalid_subscript.h"

namespace {

using ZOLFover::DoubleContainer;
using ZOLFover::FractalDataContainer;
using ZOLFover::FractalDataContainerCollection;
using ZOLFover::RawDataBuffer;

using zolftest::expectInvalidSubscript;

// Three channels of five doubles are filled with different values, and the addresses and the index
// limits are then checked.
TEST(RawDataBuffer, HoldsOneBufferOfTheGivenSizePerChannel)
{
    RawDataBuffer buffer(5, 3);
    EXPECT_EQ(buffer.getSize(), 5u);
    EXPECT_EQ(buffer.getCount(), 3u);
    // Gathers the distinct array addresses, so two channels sharing storage would leave fewer than
    // three entries.
    std::set<double*> arrays;
    for (std::uint32_t c = 0; c < 3; ++c) {
        ZOLFdecoding::IDoubleDataBuffer* channel = buffer.getChannel(c);
        // Stops the test on a null channel, since the next lines dereference it.
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->getSize(), 5u);
        // Every element is usable (the sanitizer sees any overrun).
        for (std::uint32_t k = 0; k < 5; ++k)
            channel->getData()[k] = c * 10.0 + k;
        arrays.insert(channel->getData());
    }
    EXPECT_EQ(arrays.size(), 3u);
    // Channel 2 was filled with c * 10 + k, so its element 4 holds 2 * 10 + 4 = 24.
    EXPECT_EQ(buffer.getChannel(2)->getData()[4], 24.0);
    // Index 3 is the first one past the end of three channels.
    expectInvalidSubscript([&] { buffer.getChannel(3); });
    // A check written as index + 1 <= count would wrap to 0 here and let the largest index
    // through.
    expectInvalidSubscript([&] { buffer.getChannel(UINT32_MAX); });
}

// With no channels even index 0 is out of range, while the size per channel is still reported as
// given.
TEST(RawDataBuffer, NoChannelsFailsChannelZero)
{
    RawDataBuffer buffer(8, 0);
    EXPECT_EQ(buffer.getCount(), 0u);
    EXPECT_EQ(buffer.getSize(), 8u);
    expectInvalidSubscript([&] { buffer.getChannel(0); });
}

TEST(FractalDataContainerCollection, HoldsOneContainerPerChannel)
{
    FractalDataContainerCollection collection(2, 16);
    EXPECT_EQ(collection.getCount(), 2u);
    ZOLFdecoding::IFractalDataContainer* first = collection.getContainer(0);
    ZOLFdecoding::IFractalDataContainer* last = collection.getContainer(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(first, last);
    // Both accessors must lead to the same object: one gives the interface pointer, the other the
    // concrete reference that also knows the capacity.
    EXPECT_EQ(&collection.getChannelData(1), last);
    EXPECT_EQ(collection.getChannelData(1).getCapacity(), 16u);
    expectInvalidSubscript([&] { collection.getContainer(2); });
    expectInvalidSubscript([&] { collection.getChannelData(2); });

    // A capacity without containers must not make index 0 valid.
    FractalDataContainerCollection empty(0, 16);
    EXPECT_EQ(empty.getCount(), 0u);
    expectInvalidSubscript([&] { empty.getContainer(0); });
}

TEST(FractalDataContainer, FiveArraysOfTheCapacityWithTheirOwnCounts)
{
    FractalDataContainer container(4);
    EXPECT_EQ(container.getCapacity(), 4u);
    EXPECT_EQ(container.getOffsets()->getCount(), 0u);
    EXPECT_EQ(container.getCodes()->getCount(), 0u);
    EXPECT_EQ(container.getDomainIndexes()->getCount(), 0u);
    EXPECT_EQ(container.getScales()->getCount(), 0u);
    EXPECT_EQ(container.getLengths()->getCount(), 0u);

    // Each array gets its own pattern, so that a write landing in the wrong array would show up in
    // the checks below.
    for (std::uint32_t k = 0; k < 4; ++k) {
        container.getOffsets()->getData()[k] = -1.5 * k;
        container.getCodes()->getData()[k] = static_cast<std::uint8_t>(0x80 + k);
        container.getDomainIndexes()->getData()[k] = static_cast<std::uint8_t>(k);
        container.getScales()->getData()[k] = static_cast<std::uint8_t>(255 - k);
        container.getLengths()->getData()[k] = 1u << k;
    }
    // The arrays are separate: none overwrote another.
    EXPECT_EQ(container.getOffsets()->getData()[3], -4.5);
    // For k = 3 the patterns give 0x80 + 3 = 0x83, domain index 3, scale 255 - 3 = 252 and length
    // 1 << 3 = 8.
    EXPECT_EQ(container.getCodes()->getData()[3], 0x83);
    EXPECT_EQ(container.getDomainIndexes()->getData()[3], 3);
    EXPECT_EQ(container.getScales()->getData()[3], 252);
    EXPECT_EQ(container.getLengths()->getData()[3], 8u);

    // setCount stores exactly what it is given and touches no element.
    for (std::uint32_t count : {3u, 0u, 4u, 1000u, UINT32_MAX}) {
        // The values 1000 and UINT32_MAX exceed the capacity of 4 and must come back unclamped.
        container.getCodes()->setCount(count);
        EXPECT_EQ(container.getCodes()->getCount(), count);
    }
    // The counts are independent: setting these two leaves the domain-index count at 0.
    container.getScales()->setCount(2);
    container.getLengths()->setCount(1);
    EXPECT_EQ(container.getScales()->getCount(), 2u);
    EXPECT_EQ(container.getLengths()->getCount(), 1u);
    EXPECT_EQ(container.getDomainIndexes()->getCount(), 0u);
    // A count of 1 does not clear or hide the elements behind it, so element 3 keeps its 8.
    EXPECT_EQ(container.getLengths()->getData()[3], 8u);
}

TEST(FractalDataContainer, CapacityZeroStillHasItsMembers)
{
    FractalDataContainer container(0);
    EXPECT_EQ(container.getCapacity(), 0u);
    // The getters return different interface types; as plain addresses they can share one set,
    // which would merge duplicates.
    const std::set<const void*> members = {container.getOffsets(), container.getCodes(),
                                           container.getDomainIndexes(), container.getScales(),
                                           container.getLengths()};
    EXPECT_EQ(members.size(), 5u);
    EXPECT_EQ(members.count(nullptr), 0u);
    EXPECT_EQ(container.getLengths()->getCount(), 0u);
}

TEST(Containers, ByteSizesBeyondThirtyTwoBitsFailAsAllocationFailures)
{
    // 2^29 doubles or 2^30 uint32 are 4 GiB, which would wrap to 0 in a
    // 32-bit size.
    EXPECT_THROW(ZOLFdecoding::allocateArray<double>(0x20000000u), std::bad_alloc);
    // Tries the largest possible count as well, whose byte size also does not fit in 32 bits.
    EXPECT_THROW(ZOLFdecoding::allocateArray<double>(UINT32_MAX), std::bad_alloc);
    EXPECT_THROW(ZOLFdecoding::allocateArray<std::uint32_t>(0x40000000u), std::bad_alloc);
    EXPECT_THROW(DoubleContainer(0x20000000u), std::bad_alloc);
    // The size of a single channel is already too large, so construction ends at the first one.
    EXPECT_THROW(RawDataBuffer(0x20000000u, 2), std::bad_alloc);
    // The offsets are the first member and need 8 bytes an element, so 2^30 of them ask for 8 GiB
    // before another array is allocated.
    EXPECT_THROW(FractalDataContainer(0x40000000u), std::bad_alloc);
    EXPECT_THROW(FractalDataContainerCollection(2, 0x40000000u), std::bad_alloc);

    // A size of zero is valid input and must not be mistaken for an allocation failure.
    DoubleContainer empty(0);
    EXPECT_EQ(empty.getSize(), 0u);
}

} // namespace
