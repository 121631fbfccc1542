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

} // namespace ZOLFencoding
