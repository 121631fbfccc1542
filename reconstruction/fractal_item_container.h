#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "reconstruction/fractal_item.h"

namespace ZOLFdecoding {

// The items of one frame.
class IFractalItemContainer {
public:
    virtual IFractalItem* getItem(std::uint32_t index) = 0;
    virtual std::uint32_t getCount() const = 0;
    virtual ~IFractalItemContainer() = default;
};

class FractalItemContainer final : public IFractalItemContainer {
public:
    explicit FractalItemContainer(std::uint32_t itemsPerFrame);
    ~FractalItemContainer() override;
    FractalItemContainer(const FractalItemContainer&) = delete;
    FractalItemContainer& operator=(const FractalItemContainer&) = delete;

    // Tested against the items owned, not against `count`: an index between
    // the two returns a stale item.
    IFractalItem* getItem(std::uint32_t index) override;
    std::uint32_t getCount() const override { return count; }

    // Filling protocol: reset at the start of each frame, then take the item
    // at `count` for every block of the frame.
    void clear() { count = 0; }
    FractalItem& takeNextItem();
    std::uint32_t getCapacity() const { return static_cast<std::uint32_t>(items.size()); }

private:
    std::uint32_t count = 0;
    std::vector<std::unique_ptr<FractalItem>> items;
};

} // namespace ZOLFdecoding
