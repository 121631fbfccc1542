/*
 * One template implements the three counted-array interfaces for double, 32-bit and byte elements.
 * A writer fills the elements through getData and then states how many are in use through
 * setCount. The two steps do not check each other, and the array is never resized.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "reconstruction/array_allocation.h"
#include "superframe/data_interfaces.h"

namespace ZOLFover {

// An array with a count in use; the capacity is known to the owner only.
template <typename Element, typename Interface>
class DataContainer final : public Interface {
public:
    explicit DataContainer(std::uint32_t capacity)
        : data(ZOLFdecoding::allocateArray<Element>(capacity))
    {
    }
    Element* getData() override { return data.get(); }
    std::uint32_t getCount() const override { return count; }
    void setCount(std::uint32_t newCount) override { count = newCount; }

private:
    // Starts at 0, so a container reads as empty until its writer sets a count.
    std::uint32_t count = 0;
    std::unique_ptr<Element[]> data;
};

using DoubleDataContainer = DataContainer<double, ZOLFdecoding::IDoubleDataContainer>;
using UIntDataContainer = DataContainer<std::uint32_t, ZOLFdecoding::IUIntDataContainer>;
using UCharDataContainer = DataContainer<std::uint8_t, ZOLFdecoding::IUCharDataContainer>;

} // namespace ZOLFover
