/*
 * Converts a block list into decoder items, scaled from base-rate to output samples, and has the
 * decoder rebuild a single channel from them.
 */
#include "encoder/frame_simulator.h"

namespace ZOLFencoding {

FrameSimulator::FrameSimulator(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor, std::uint32_t divisor)
    : decoder(samplesPerFrame, upsampleFactor, 1, divisor)
{
}

ZOLFdecoding::FrameStatus FrameSimulator::render(std::span<const Block> blocks, double* frame)
{
    ZOLFdecoding::FractalItemContainer& items = decoder.getItems().getContainer(0);
    items.clear();
    const std::uint32_t factor = decoder.getUpsampleFactor();
    std::uint32_t position = 0;
    for (const Block& block : blocks) {
        // Checked before an item is taken, so a list with too many blocks ends in an error status.
        if (items.getCount() >= items.getCapacity())
            return ZOLFdecoding::FrameStatus::blocksDoNotTileFrame;
        ZOLFdecoding::FractalItem& item = items.takeNextItem();
        item.length = block.length() * factor;
        item.offset = static_cast<double>(block.offset);
        item.flat = block.flat ? 1 : 0;
        // A flat item leaves these three fields unset, so they must not be relied on for it.
        if (!block.flat) {
            item.reversed = block.reversed ? 1 : 0;
            item.domainIndex = block.domainIndex;
            item.scale = block.scale();
        }
        item.position = position;
        // At factor 2, blocks of 8 and 4 samples start at 0 and 16.
        position += item.length;
    }
    return decoder.decodeFrame(frame, items);
}

} // namespace ZOLFencoding
