#include "reconstruction/zolf_decoder.h"

#include <algorithm>

#include "reconstruction/domain_position.h"

namespace ZOLFdecoding {

ZOLFdecoder::ZOLFdecoder(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor,
                         std::uint32_t framesPerSuperFrame, std::uint32_t domainPositionDivisor)
    : samplesPerFrame(samplesPerFrame),
      upsampleFactor(upsampleFactor),
      framesPerSuperFrame(framesPerSuperFrame),
      domainPositionDivisor(domainPositionDivisor),
      items(samplesPerFrame * upsampleFactor, framesPerSuperFrame, samplesPerFrame),
      processor(samplesPerFrame * upsampleFactor)
{
}

FrameStatus ZOLFdecoder::decodeFrame(double* frame, IFractalItemContainer& container)
{
    const FrameStatus status = checkItems(container);
    if (status != FrameStatus::ok)
        return status;
    fillOffsets(frame, container);
    for (int pass = 0; pass < passCount; ++pass)
        refine(frame, container);
    return FrameStatus::ok;
}

// The passes below trust the items: every block inside the frame, together
// covering it exactly, and every domain inside the frame. Checked once per
// frame here rather than per pass or per sample.
FrameStatus ZOLFdecoder::checkItems(IFractalItemContainer& container) const
{
    const std::uint32_t frameLength = getFrameLength();
    std::uint64_t cursor = 0;
    const std::uint32_t count = container.getCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const IFractalItem& item = *container.getItem(i);
        const std::uint32_t length = item.getLength();
        cursor += length;
        if (cursor > frameLength)
            return FrameStatus::blocksDoNotTileFrame;
        if (item.isFlat())
            continue;
        const double start = domainStart(item.getDomainIndex(), upsampleFactor, domainPositionDivisor);
        if (!domainFitsFrame(start, length, frameLength))
            return FrameStatus::domainOutsideFrame;
    }
    if (cursor != frameLength)
        return FrameStatus::blocksDoNotTileFrame;
    return FrameStatus::ok;
}

void ZOLFdecoder::fillOffsets(double* frame, IFractalItemContainer& container) const
{
    double* cursor = frame;
    const std::uint32_t count = container.getCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const IFractalItem& item = *container.getItem(i);
        const std::uint32_t length = item.getLength();
        std::fill(cursor, cursor + length, item.getOffset());
        cursor += length;
    }
}

// One pass in item order, in place: later blocks see what earlier blocks of
// the same pass wrote, and a block's domain is read whole before the block
// is written.
void ZOLFdecoder::refine(double* frame, IFractalItemContainer& container)
{
    double* cursor = frame;
    const std::uint32_t count = container.getCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const IFractalItem& item = *container.getItem(i);
        const std::uint32_t length = item.getLength();
        if (!item.isFlat()) {
            const double* domain = processor.prepareDomain(frame, item.getDomainIndex(), length,
                                                           item.isReversed(), upsampleFactor,
                                                           domainPositionDivisor);
            const double scale = item.getScale();
            const double offset = item.getOffset();
            for (std::uint32_t k = 0; k < length; ++k) {
                const double product = domain[k] * scale;
                cursor[k] = product + offset;
            }
        }
        cursor += length;
    }
}

} // namespace ZOLFdecoding
