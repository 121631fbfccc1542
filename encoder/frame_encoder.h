#pragma once

#include <cstdint>
#include <vector>

#include "encoder/block.h"
#include "encoder/domain_search.h"
#include "encoder/frame_simulator.h"
#include "reconstruction/domain_processor.h"

namespace ZOLFencoding {

// What one channel of one frame should decode to. Arrays of output samples
// at the fitting factor (samplesPerFrame x factor values) unless stated. A
// FrameEncoder fits within a tolerance at factor 1, a RenderFrameEncoder by
// rate and distortion at its own factor.
struct FrameTarget {
    const double* centre = nullptr; // the value the search fits
    // Tolerance: accepted decoded values (for a side channel, an estimate
    // used to choose offsets; the mix check below decides).
    const double* low = nullptr;
    const double* high = nullptr;
    // Transformed blocks of a mid channel keep this far inside [low, high],
    // so that an integer side value always exists for what they decode to.
    double transformedMargin = 0.0;
    // Side channel of a mid/side pair: decoded mid, and the accepted ranges
    // of left = mid + side and right = mid - side.
    const double* mid = nullptr;
    const double* leftLow = nullptr;
    const double* leftHigh = nullptr;
    const double* rightLow = nullptr;
    const double* rightHigh = nullptr;
    // Channel 0: each block's offset is the data chunk's sample at its first
    // position (samplesPerFrame values). Null: offsets are stored and free.
    const std::int32_t* anchors = nullptr;
    std::int32_t offsetMin = 0;
    std::int32_t offsetMax = 0;
    double lambda = 0.0; // rate and distortion: squared error per byte
    // Rate and distortion with the base rate kept: per base-rate sample,
    // the values the frame may take there, at factor 1 (null: any).
    const double* offsetLow = nullptr;
    const double* offsetHigh = nullptr;
};

struct SearchSettings {
    std::uint32_t window = 128; // latest domain starts tried per block
    int candidates = 4;         // best estimates rebuilt exactly per block
    // No domain is searched for a block whose energy is more
    // than this many times its squared allowance; an 8-bit scale meets such
    // a block only by chance.
    double searchRatio = 4194304.0;
};

struct FrameOutcome {
    std::uint32_t bytes = 0;
    double error = 0.0;        // squared error of the decoded frame against the centre
    bool withinTolerance = true;
    bool simulationMismatch = false; // the decoder's frame differed from the prediction
};

// Chooses the blocks of one channel's frame within a tolerance at the base
// rate (factor 1: the target's arrays hold samplesPerFrame values), the
// fewest bytes winning, left to right. Every domain lies wholly in samples
// already decided, so each block's decoded value is known exactly when it
// is chosen, and the decoder's six passes reproduce the prediction (checked
// with the decoder's own reconstruction; on any difference the frame falls
// back to one flat block per sample).
class FrameEncoder {
public:
    FrameEncoder(std::uint32_t samplesPerFrame, std::uint32_t divisor, std::uint32_t bytesPerSample,
                 const SearchSettings& settings);

    // Appends the frame's blocks (channel 0's with their anchor as offset)
    // and leaves the decoded frame in `decoded`.
    FrameOutcome encode(const FrameTarget& target, BlockList& blocks, double* decoded);

private:
    struct Option {
        bool feasible = false;
        std::uint32_t bytes = 0;
        double error = 0.0;
        std::uint8_t count = 0;
        Block blocks[8];
    };

    void segment(std::uint32_t position, std::uint32_t length);
    Option cell(std::uint32_t position, std::uint32_t length);
    // One flat block per base-rate sample: the fallback.
    FrameOutcome encodeFlat(const FrameTarget& target, BlockList& blocks, double* decoded);
    Option flatOption(std::uint32_t position, std::uint32_t length, double* values);
    Option transformedOption(std::uint32_t position, std::uint32_t length, double* values);
    bool accepts(std::uint32_t sample, double value, double margin) const;
    bool acceptsAll(std::uint32_t first, const double* values, std::uint32_t count, double margin) const;
    double squaredError(std::uint32_t first, const double* values, std::uint32_t count) const;
    bool better(const Option& a, const Option& b) const;
    std::int32_t clampOffset(double value) const;
    void place(std::uint32_t position, std::uint32_t length, const double* values);
    void emit(const Option& option, std::uint32_t end);
    // Resets the per-frame state for a new frame.
    void start(const FrameTarget& target, BlockList& blocks, double* decoded);
    FrameOutcome finish(std::size_t firstBlock, BlockList& blocks);

    std::uint32_t samplesPerFrame;
    std::uint32_t bytesPerSample;
    SearchSettings settings;
    DomainTables tables;
    DomainSearch search;
    ZOLFdecoding::DomainProcessor processor;
    FrameSimulator simulator;

    // Per encode call.
    const FrameTarget* target = nullptr;
    double* decoded = nullptr;
    BlockList* out = nullptr;
    std::uint32_t decidedSamples = 0;
    FrameOutcome outcome;

    // One of each per block length up to the longest transformed block.
    std::vector<double> flatValues[zolf::maxTransformedExponent + 1];
    std::vector<double> transformedValues[zolf::maxTransformedExponent + 1];
    std::vector<double> longFlat;
    std::vector<double> centred;
    std::vector<double> products;
    std::vector<double> simulated;
    std::vector<DomainCandidate> candidates;
};

} // namespace ZOLFencoding
