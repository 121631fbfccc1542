#pragma once

#include <cstdint>

#include "reconstruction/domain_processor.h"
#include "reconstruction/super_frame_fracta_item_collection.h"

namespace ZOLFdecoding {

// How a frame's items relate to the frame. Anything but `ok` means the items
// could not be trusted and the frame was left unfinished; nothing outside the
// frame was read or written.
enum class FrameStatus {
    ok,
    blocksDoNotTileFrame,
    domainOutsideFrame,
};

// Fractal reconstructor of one channel: rebuilds each frame in place from its
// items by an initial fill with the offsets and exactly six passes.
class ZOLFdecoder {
public:
    static constexpr int passCount = 6;

    ZOLFdecoder(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor,
                std::uint32_t framesPerSuperFrame, std::uint32_t domainPositionDivisor);
    virtual ~ZOLFdecoder() = default;
    ZOLFdecoder(const ZOLFdecoder&) = delete;
    ZOLFdecoder& operator=(const ZOLFdecoder&) = delete;

    // `frame` holds samplesPerFrame x upsampleFactor doubles.
    FrameStatus decodeFrame(double* frame, IFractalItemContainer& container);

    std::uint32_t getSamplesPerFrame() const { return samplesPerFrame; }
    std::uint32_t getUpsampleFactor() const { return upsampleFactor; }
    std::uint32_t getFramesPerSuperFrame() const { return framesPerSuperFrame; }
    std::uint32_t getDomainPositionDivisor() const { return domainPositionDivisor; }
    std::uint32_t getFrameLength() const { return items.getFrameLength(); }
    SuperFrameFractaItemCollection& getItems() { return items; }

private:
    FrameStatus checkItems(IFractalItemContainer& container) const;
    void fillOffsets(double* frame, IFractalItemContainer& container) const;
    void refine(double* frame, IFractalItemContainer& container);

    std::uint32_t samplesPerFrame;
    std::uint32_t upsampleFactor;
    std::uint32_t framesPerSuperFrame;
    std::uint32_t domainPositionDivisor;
    SuperFrameFractaItemCollection items;
    DomainProcessor processor;
};

} // namespace ZOLFdecoding
