#pragma once

#include <cstdint>
#include <vector>

#include "encoder/block.h"
#include "encoder/collage_search.h"
#include "encoder/domain_pool.h"
#include "encoder/domain_search.h"
#include "encoder/frame_encoder.h"
#include "encoder/frame_simulator.h"

namespace ZOLFencoding {

// Codes one channel's frame for a render at the fitting factor: every
// base-rate sample is a block of its own, flat or transformed, and runs of
// flat blocks merge into longer ones where that costs little. A flat block
// and a transformed block of one base-rate sample both give exactly their
// offset at factor 1, so the offsets alone decide the base rate, and the
// domains and scales are free to shape the render: they are fitted to the
// target by a collage (CollageSearch), with domains on both sides of each
// block. The decoder's six passes then settle the frame; it is rebuilt
// with the decoder's own reconstruction at the fitting factor and at
// factor 1, so what is measured and kept is what a player produces.
//
// Uses of a FrameTarget: centre, anchors (channel 0), offsetMin/Max,
// lambda, and offsetLow/High (per base-rate sample; null: any offset).
class RenderFrameEncoder {
public:
    // `smoothDomains`: each block also tries the frame's pool of smooth
    // domains (DomainPool).
    RenderFrameEncoder(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor, std::uint32_t divisor,
                       std::uint32_t bytesPerSample, std::uint32_t window, bool smoothDomains = false);

    // Appends the frame's blocks and leaves the decoded frame in `decoded`.
    FrameOutcome encode(const FrameTarget& target, BlockList& blocks, double* decoded);

    // The same with flat blocks only: the fewest bytes.
    FrameOutcome encodeFlat(const FrameTarget& target, BlockList& blocks, double* decoded);

    // After encode: the frame at factor 1.
    const double* getBaseFrame() const { return baseFrame.data(); }

private:
    struct Choice {
        Block block;
        double error = 0.0; // estimated squared error against the target
    };

    bool flatOffset(std::uint32_t position, std::uint32_t length, std::int32_t& offset) const;
    double flatError(std::uint32_t position, std::uint32_t length, std::int32_t offset) const;
    std::uint32_t bytesOf(const Block& block) const;
    void chooseBlocks(bool transformedAllowed);
    void mergeFlatRuns(BlockList& blocks);
    bool rebuild(const BlockList& blocks, std::size_t first, double* decoded);
    FrameOutcome code(const FrameTarget& target, BlockList& blocks, double* decoded, bool transformedAllowed);

    std::uint32_t samplesPerFrame;
    std::uint32_t factor;
    std::uint32_t frameLength;
    std::uint32_t bytesPerSample;
    DomainTables tables;
    CollageSearch collage;
    DomainPool pool;
    bool usePool;
    FrameSimulator simulator;
    FrameSimulator baseSimulator;
    std::vector<double> baseFrame;
    std::vector<double> residual;
    std::vector<Choice> choices;

    const FrameTarget* target = nullptr;
    double largestTarget = 0.0; // magnitude, over the frame's target
    FrameOutcome outcome;
};

} // namespace ZOLFencoding
