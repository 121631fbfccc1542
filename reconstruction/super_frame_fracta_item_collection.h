#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "reconstruction/fractal_item_container.h"

namespace ZOLFdecoding {

// The frames of one channel's super-frame, each a container of items sized
// for the most blocks a frame can hold (one per base-rate sample).
class SuperFrameFractaItemCollection {
public:
    SuperFrameFractaItemCollection(std::uint32_t frameLength, std::uint32_t frameCount,
                                   std::uint32_t itemsPerFrame);
    virtual ~SuperFrameFractaItemCollection();
    SuperFrameFractaItemCollection(const SuperFrameFractaItemCollection&) = delete;
    SuperFrameFractaItemCollection& operator=(const SuperFrameFractaItemCollection&) = delete;

    std::uint32_t getFrameLength() const { return frameLength; }
    std::uint32_t getFrameCount() const { return static_cast<std::uint32_t>(containers.size()); }
    FractalItemContainer& getContainer(std::uint32_t frame);

private:
    std::uint32_t frameLength;
    std::vector<std::unique_ptr<FractalItemContainer>> containers;
};

} // namespace ZOLFdecoding
