/*
 * Builds the containers up front, all with the same capacity, and gives them out by channel index
 * through one bounds-checked lookup.
 */
#include "superframe/fractal_data_container_collection.h"

#include "reconstruction/checked_access.h"

namespace ZOLFover {

FractalDataContainerCollection::FractalDataContainerCollection(std::uint32_t containerCount,
                                                               std::uint32_t capacity)
    : containerCount(containerCount)
{
    containers.reserve(containerCount);
    for (std::uint32_t i = 0; i < containerCount; ++i)
        containers.push_back(std::make_unique<FractalDataContainer>(capacity));
}

FractalDataContainerCollection::~FractalDataContainerCollection()
{
    // Releases the containers from first to last, an order the vector's own destructor does not
    // promise.
    for (auto& container : containers)
        container.reset();
}

ZOLFdecoding::IFractalDataContainer* FractalDataContainerCollection::getContainer(std::uint32_t channel)
{
    // Goes through getChannelData so that both accessors share the same index check.
    return &getChannelData(channel);
}

FractalDataContainer& FractalDataContainerCollection::getChannelData(std::uint32_t channel)
{
    // The entry is never null here, because the constructor fills them all and only the destructor
    // resets them.
    return *ZOLFdecoding::checkedElement(containers, channel);
}

} // namespace ZOLFover
