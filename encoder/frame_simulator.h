#pragma once

#include <cstdint>
#include <span>

#include "encoder/block.h"
#include "reconstruction/zolf_decoder.h"

namespace ZOLFencoding {

// Rebuilds one frame of one channel from its blocks with the decoder's own
// reconstruction (initial fill, six passes), so that what the encoder
// measures is what a player produces. Channel 0's blocks carry their anchor
// sample as the offset.
class FrameSimulator {
public:
    FrameSimulator(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor, std::uint32_t divisor);

    // `frame` receives samplesPerFrame x upsampleFactor values.
    ZOLFdecoding::FrameStatus render(std::span<const Block> blocks, double* frame);

    std::uint32_t getUpsampleFactor() const { return decoder.getUpsampleFactor(); }

private:
    ZOLFdecoding::ZOLFdecoder decoder;
};

// What FrameSimulator at factor 1 rebuilds, without its passes, where every
// transformed block is one base-rate sample long: such a block's domain is
// one pair average, its own mean, so each pass writes 0 x scale + offset,
// the offset itself, and every sample of the frame is its block's offset.
// The status is the simulator's (the tiling and each domain checked as the
// decoder checks them); false when some transformed block is longer, which
// only the simulator can rebuild.
bool offsetsAtBaseRate(std::span<const Block> blocks, std::uint32_t samplesPerFrame, std::uint32_t divisor,
                       double* frame, ZOLFdecoding::FrameStatus& status);

} // namespace ZOLFencoding
