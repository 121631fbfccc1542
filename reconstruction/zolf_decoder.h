#pragma once

#include <cstdint>
#include <memory>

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

    // `frame` holds samplesPerFrame x upsampleFactor doubles. A container of
    // more than samplesPerFrame items is refused: every block spans at least
    // one base-rate sample.
    FrameStatus decodeFrame(double* frame, FractalItemContainer& container);

    std::uint32_t getSamplesPerFrame() const { return samplesPerFrame; }
    std::uint32_t getUpsampleFactor() const { return upsampleFactor; }
    std::uint32_t getFramesPerSuperFrame() const { return framesPerSuperFrame; }
    std::uint32_t getDomainPositionDivisor() const { return domainPositionDivisor; }
    std::uint32_t getFrameLength() const { return items.getFrameLength(); }
    SuperFrameFractaItemCollection& getItems() { return items; }

    // What the passes need of a transformed block, read from its item once
    // per frame rather than once per pass.
    struct Transform {
        double offset;
        double scale;
        std::uint32_t position;
        std::uint32_t length;
        std::uint32_t domainStart;
        bool reversed;
    };
    // Rebuilds one block, or two consecutive ones that may be rebuilt
    // together, starting at the given transform.
    using Kernel = void (*)(double* frame, const Transform* blocks, double* scratch);
    struct Step {
        Kernel run;
        std::uint32_t first;
        bool paired;
    };

private:
    FrameStatus planFrame(double* frame, FractalItemContainer& container);
    void planStep(std::uint32_t index);
    void refinePass(double* frame);

    std::uint32_t samplesPerFrame;
    std::uint32_t upsampleFactor;
    std::uint32_t framesPerSuperFrame;
    std::uint32_t domainPositionDivisor;
    SuperFrameFractaItemCollection items;
    DomainProcessor processor;
    // One transform and one step per item a frame's container can hold.
    std::uint32_t transformCount = 0;
    std::uint32_t stepCount = 0;
    std::unique_ptr<Transform[]> transforms;
    std::unique_ptr<Step[]> steps;
};

} // namespace ZOLFdecoding
