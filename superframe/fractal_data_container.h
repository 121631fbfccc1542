/*
 * Bundles the five block arrays of one channel and hands each out through its interface. The
 * arrays are members, so the returned pointers stay valid as long as the container lives and must
 * not be deleted by the caller. They share one capacity, but each keeps its own count.
 */
#pragma once

#include <cstdint>

#include "superframe/data_containers.h"

namespace ZOLFover {

class FractalDataContainer final : public ZOLFdecoding::IFractalDataContainer {
public:
    // In the initialisers capacity means the parameter, so the arrays are sized correctly although
    // the member is set last.
    explicit FractalDataContainer(std::uint32_t capacity)
        : offsets(capacity), codes(capacity), domainIndexes(capacity), scales(capacity),
          lengths(capacity), capacity(capacity)
    {
    }

    ZOLFdecoding::IDoubleDataContainer* getOffsets() override { return &offsets; }
    ZOLFdecoding::IUCharDataContainer* getCodes() override { return &codes; }
    ZOLFdecoding::IUCharDataContainer* getDomainIndexes() override { return &domainIndexes; }
    ZOLFdecoding::IUCharDataContainer* getScales() override { return &scales; }
    ZOLFdecoding::IUIntDataContainer* getLengths() override { return &lengths; }

    // Elements each of the five arrays holds: the most blocks a channel's
    // super-frame can have.
    std::uint32_t getCapacity() const { return capacity; }

private:
    DoubleDataContainer offsets;
    UCharDataContainer codes;
    UCharDataContainer domainIndexes;
    UCharDataContainer scales;
    UIntDataContainer lengths;
    std::uint32_t capacity;
};

} // namespace ZOLFover
