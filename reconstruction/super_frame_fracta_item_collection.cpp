/*
 * Builds every frame's container and all its items in the constructor, so that later access is
 * only a checked lookup by frame index; the frame length is merely kept for callers to read.
 */
#include "reconstruction/super_frame_fracta_item_collection.h"

#include "reconstruction/checked_access.h"

namespace ZOLFdecoding {

SuperFrameFractaItemCollection::SuperFrameFractaItemCollection(std::uint32_t frameLength,
                                                               std::uint32_t frameCount,
                                                               std::uint32_t itemsPerFrame)
    : frameLength(frameLength)
{
    containers.reserve(frameCount);
    for (std::uint32_t i = 0; i < frameCount; ++i)
        containers.push_back(std::make_unique<FractalItemContainer>(itemsPerFrame));
}

SuperFrameFractaItemCollection::~SuperFrameFractaItemCollection()
{
    for (auto& container : containers)
        container.reset();
}

FractalItemContainer& SuperFrameFractaItemCollection::getContainer(std::uint32_t frame)
{
    // A frame at or past getFrameCount throws the shared subscript error, so the reference
    // returned always names an owned container.
    return *checkedElement(containers, frame);
}

} // namespace ZOLFdecoding
