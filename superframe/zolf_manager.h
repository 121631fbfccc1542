#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "reconstruction/zolf_decoder.h"
#include "superframe/decode_fault.h"
#include "superframe/decoder_parameters.h"
#include "superframe/fractal_data_container_collection.h"
#include "superframe/raw_data_buffer.h"

namespace ZOLFover {

// Owns one channel decoder per channel and rebuilds every channel of a
// super-frame from its unpacked blocks, channel after channel.
class ZOLFManager {
public:
    explicit ZOLFManager(const DecoderParameters& parameters);
    virtual ~ZOLFManager();
    ZOLFManager(const ZOLFManager&) = delete;
    ZOLFManager& operator=(const ZOLFManager&) = delete;

    // Returns none when every frame of every channel was rebuilt; otherwise
    // why it stopped. Nothing outside the buffers is touched either way.
    DecodeFault decodeChannels(IRawDataBuffer& output, IFractalDataContainerCollection& channels);

    // Spreads one channel's blocks over the frames of `items`. False when the
    // blocks do not tile the frames exactly (a block crossing a frame's end,
    // a frame left short, or blocks left over).
    static bool loadItems(ZOLFdecoding::IFractalDataContainer& source,
                          ZOLFdecoding::SuperFrameFractaItemCollection& items);

    std::uint32_t getDecoderCount() const { return static_cast<std::uint32_t>(decoders.size()); }
    ZOLFdecoding::ZOLFdecoder& getDecoder(std::uint32_t channel);

private:
    std::vector<std::unique_ptr<ZOLFdecoding::ZOLFdecoder>> decoders;
};

} // namespace ZOLFover
