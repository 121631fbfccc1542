/*
 * Turns the unpacked block arrays of a super-frame into output samples. For each channel,
 * decodeChannels checks that the output is long enough, has loadItems share the blocks out among
 * the frames as items, and then lets that channel's decoder rebuild the frames in order, straight
 * into the output. The items live inside the decoder and are filled anew each time, so loading
 * must come before decoding. The first failure ends the work and is handed back as a DecodeFault.
 */
#include "superframe/zolf_manager.h"

#include "format/code_byte.h"
#include "format/scale_byte.h"
#include "reconstruction/checked_access.h"

namespace ZOLFover {

using ZOLFdecoding::FrameStatus;

ZOLFManager::ZOLFManager(const DecoderParameters& parameters)
{
    decoders.reserve(parameters.channelCount);
    // The geometry is passed as samples, upsample factor, frames, divisor, which is not the order
    // of the fields in DecoderParameters.
    for (std::uint32_t i = 0; i < parameters.channelCount; ++i)
        decoders.push_back(std::make_unique<ZOLFdecoding::ZOLFdecoder>(
            parameters.samplesPerFrame, parameters.upsampleFactor, parameters.framesPerSuperFrame,
            parameters.domainPositionDivisor));
}

ZOLFManager::~ZOLFManager()
{
    for (auto& decoder : decoders)
        decoder.reset();
}

ZOLFdecoding::ZOLFdecoder& ZOLFManager::getDecoder(std::uint32_t channel)
{
    return *ZOLFdecoding::checkedElement(decoders, channel);
}

namespace {

// The magnitude of every scale byte, looked up instead of divided once per
// block.
class ScaleMagnitudes {
public:
    ScaleMagnitudes()
    {
        // The counter is wider than a byte because a std::uint8_t could never reach 256 and the
        // loop would not end.
        for (unsigned k = 0; k < 256; ++k)
            values[k] = zolf::scaleMagnitude(static_cast<std::uint8_t>(k));
    }
    double operator[](std::uint8_t k) const { return values[k]; }

private:
    double values[256];
};

// Filled during static initialisation, so loadItems must not be called from another file's static
// initialisers.
const ScaleMagnitudes scaleMagnitudes;

// Meant for a failed status only: whatever is not domainOutsideFrame is reported as a tiling
// fault.
DecodeFault faultOf(FrameStatus status)
{
    return status == FrameStatus::domainOutsideFrame ? DecodeFault::domainOutsideFrame
                                                     : DecodeFault::blocksDoNotTileFrame;
}

} // namespace

DecodeFault ZOLFManager::decodeChannels(IRawDataBuffer& output, IFractalDataContainerCollection& channels)
{
    // Channels already rebuilt keep their new samples when a later one fails, so the output is
    // complete only if none is returned.
    for (std::uint32_t i = 0; i < decoders.size(); ++i) {
        ZOLFdecoding::IFractalDataContainer& source = *channels.getContainer(i);
        ZOLFdecoding::IDoubleDataBuffer& channel = *output.getChannel(i);
        ZOLFdecoding::ZOLFdecoder& decoder = *decoders[i];
        ZOLFdecoding::SuperFrameFractaItemCollection& items = decoder.getItems();

        const std::uint32_t frameLength = decoder.getFrameLength();
        const std::uint32_t frameCount = decoder.getFramesPerSuperFrame();
        // The product is formed in 64 bits so that it cannot wrap and slip under the buffer size;
        // 8 samples times 2 frames need at least 16 entries.
        if (static_cast<std::uint64_t>(frameLength) * frameCount > channel.getSize())
            return DecodeFault::decodingError;
        if (!loadItems(source, items))
            return DecodeFault::blocksDoNotTileFrame;

        double* frame = channel.getData();
        // The write pointer moves on by one frame length each time, so frame j starts at entry j *
        // frameLength.
        for (std::uint32_t j = 0; j < frameCount; ++j, frame += frameLength) {
            const FrameStatus status = decoder.decodeFrame(frame, items.getContainer(j));
            if (status != FrameStatus::ok)
                return faultOf(status);
        }
    }
    return DecodeFault::none;
}

bool ZOLFManager::loadItems(ZOLFdecoding::IFractalDataContainer& source,
                            ZOLFdecoding::SuperFrameFractaItemCollection& items)
{
    const double* offsets = source.getOffsets()->getData();
    const std::uint8_t* codes = source.getCodes()->getData();
    const std::uint32_t* lengths = source.getLengths()->getData();
    const std::uint8_t* domainIndexes = source.getDomainIndexes()->getData();
    const std::uint8_t* scales = source.getScales()->getData();

    // The cursors follow the frame lengths; the counts only guard the arrays.
    const std::uint32_t blockCount = source.getCodes()->getCount();
    // Lengths and offsets are read at the same cursor as the codes, so their arrays must be filled
    // for at least as many entries as the code count.
    const std::uint32_t transformedCount = source.getDomainIndexes()->getCount();
    const std::uint32_t scaleCount = source.getScales()->getCount();
    std::uint32_t block = 0;
    std::uint32_t transformed = 0;

    const std::uint32_t frameLength = items.getFrameLength();
    for (std::uint32_t j = 0; j < items.getFrameCount(); ++j) {
        ZOLFdecoding::FractalItemContainer& frame = items.getContainer(j);
        // Drops the items of the previous super-frame, which would otherwise still count against
        // the capacity.
        frame.clear();
        std::uint64_t position = 0;
        while (position < frameLength) {
            // Checked before anything is read or taken: the blocks may have run out, or the frame
            // may have no free item left.
            if (block >= blockCount || frame.getCount() >= frame.getCapacity())
                return false;
            const std::uint32_t length = lengths[block];
            // position is 64 bits wide, so a huge length cannot wrap: 4 + 0xFFFFFFFF would be 3 in
            // 32 bits and would pass for a frame of 8.
            if (length == 0 || position + length > frameLength)
                return false;

            ZOLFdecoding::FractalItem& item = frame.takeNextItem();
            const std::uint8_t code = codes[block];
            item.length = length;
            item.offset = offsets[block];
            if (zolf::isFlatCode(code)) {
                item.flat = 1;
            } else {
                // Only transformed blocks use up these bytes, so they have a cursor of their own
                // that lags behind block after each flat one. On failure the items stay partly
                // filled and must not be decoded.
                if (transformed >= transformedCount || transformed >= scaleCount)
                    return false;
                item.flat = 0;
                item.reversed = zolf::codeReversed(code) ? 1 : 0;
                item.domainIndex = zolf::codeDomainIndex(code, domainIndexes[transformed]);
                const double magnitude = scaleMagnitudes[scales[transformed]];
                item.scale = zolf::codeNegative(code) ? -magnitude : magnitude;
                ++transformed;
            }
            // The cast loses nothing, because position is still below the 32-bit frameLength.
            item.position = static_cast<std::uint32_t>(position);
            position += length;
            ++block;
        }
    }
    // The frames are all covered at this point; blocks left over still make the load fail.
    return block == blockCount;
}

} // namespace ZOLFover
