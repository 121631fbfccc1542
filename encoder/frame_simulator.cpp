/*
 * Turns a list of blocks into one frame's samples in two ways. The general way converts each block
 * to a decoder item, lengths and positions scaled to output samples, and has the decoder
 * reconstruct the frame. The shortcut writes offsets straight into the frame, repeating the tiling
 * and domain checks itself because no decoder runs.
 */
#include "encoder/frame_simulator.h"

#include "reconstruction/domain_position.h"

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
        // Tested before an item is taken, so a list longer than the container ends with a status.
        if (items.getCount() >= items.getCapacity())
            return ZOLFdecoding::FrameStatus::blocksDoNotTileFrame;
        ZOLFdecoding::FractalItem& item = items.takeNextItem();
        item.length = block.length() * factor;
        item.offset = static_cast<double>(block.offset);
        item.flat = block.flat ? 1 : 0;
        if (!block.flat) {
            item.reversed = block.reversed ? 1 : 0;
            item.domainIndex = block.domainIndex;
            item.scale = block.scale();
        }
        // A running sum in output samples: at factor 4, blocks of lengths 2 and 1 start at 0 and
        // 8.
        item.position = position;
        position += item.length;
    }
    return decoder.decodeFrame(frame, items);
}

bool offsetsAtBaseRate(std::span<const Block> blocks, std::uint32_t samplesPerFrame, std::uint32_t divisor,
                       double* frame, ZOLFdecoding::FrameStatus& status)
{
    // Runs before anything is written, so a false return leaves both status and frame untouched.
    for (const Block& block : blocks)
        if (!block.flat && block.exponent != 0)
            return false;
    // The decoder's checks, in its order: as many blocks as its containers
    // hold, each inside the frame and its domain too, and the frame covered.
    status = ZOLFdecoding::FrameStatus::ok;
    if (blocks.size() > samplesPerFrame) {
        status = ZOLFdecoding::FrameStatus::blocksDoNotTileFrame;
        // True means only that the shortcut applied; the caller must still read status.
        return true;
    }
    std::uint64_t cursor = 0;
    for (const Block& block : blocks) {
        const std::uint32_t length = block.length();
        const std::uint64_t position = cursor;
        cursor += length;
        // Checked before the write loop, so no sample lands past samplesPerFrame.
        if (cursor > samplesPerFrame) {
            status = ZOLFdecoding::FrameStatus::blocksDoNotTileFrame;
            return true;
        }
        if (!block.flat &&
            !ZOLFdecoding::domainFitsFrame(ZOLFdecoding::domainStart(block.domainIndex, 1, divisor), length,
                                           samplesPerFrame)) {
            status = ZOLFdecoding::FrameStatus::domainOutsideFrame;
            return true;
        }
        const double offset = static_cast<double>(block.offset);
        for (std::uint64_t k = position; k < cursor; ++k)
            frame[k] = offset;
    }
    // Blocks of lengths 4 and 1 in a frame of 8 stop at 5, leaving the last three samples
    // unwritten.
    if (cursor != samplesPerFrame)
        status = ZOLFdecoding::FrameStatus::blocksDoNotTileFrame;
    return true;
}

} // namespace ZOLFencoding
