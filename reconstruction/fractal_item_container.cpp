/*
 * Creates a frame's items once and hands the same ones out again after each clear, with filling
 * and reading sharing one bounds test.
 */
#include "reconstruction/fractal_item_container.h"

#include "reconstruction/checked_access.h"

namespace ZOLFdecoding {

FractalItemContainer::FractalItemContainer(std::uint32_t itemsPerFrame)
{
    items.reserve(itemsPerFrame);
    for (std::uint32_t i = 0; i < itemsPerFrame; ++i)
        items.push_back(std::make_unique<FractalItem>());
}

FractalItemContainer::~FractalItemContainer()
{
    for (auto& item : items)
        item.reset();
}

IFractalItem* FractalItemContainer::getItem(std::uint32_t index)
{
    return checkedElement(items, index).get();
}

FractalItem& FractalItemContainer::takeNextItem()
{
    // The test throws before count moves, so a full container keeps its count.
    FractalItem& item = *checkedElement(items, count);
    ++count;
    return item;
}

} // namespace ZOLFdecoding
