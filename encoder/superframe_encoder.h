#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "encoder/frame_encoder.h"
#include "encoder/render_frame_encoder.h"
#include "encoder/source_feed.h"
#include "encoder/stream_layout.h"

namespace ZOLFencoding {

struct SuperFrameStats {
    std::uint64_t flatBlocks = 0;
    std::uint64_t transformedBlocks = 0;
    std::uint64_t flatFallbacks = 0;        // frames coded one flat block per sample to fit the size limit
    std::uint64_t simulationMismatches = 0; // frames whose decoded form differed from the prediction
    std::uint64_t toleranceMisses = 0;      // frames with a sample outside its accepted range
    double squaredError = 0.0;              // of the fitted channels against their targets

    SuperFrameStats& operator+=(const SuperFrameStats& other);
};

// Codes one super-frame of a stream, independently of every other one.
// One instance per thread.
class SuperFrameEncoder {
public:
    explicit SuperFrameEncoder(const StreamLayout& layout);

    // The compressed super-frame coded from `source`, at most
    // layout.superFrameCapacity() bytes.
    std::vector<std::uint8_t> encode(const SuperFrameSource& source, SuperFrameStats& stats);

private:
    void encodeToleranceFrame(const SuperFrameSource& source, std::size_t base, std::vector<BlockList>& channels,
                              SuperFrameStats& stats);
    void encodeMasterFrame(const SuperFrameSource& source, std::size_t base, std::vector<BlockList>& channels,
                           SuperFrameStats& stats);
    void encodeRenderFrame(const SuperFrameSource& source, std::size_t base, std::vector<BlockList>& channels,
                           SuperFrameStats& stats);
    double meanSquare(const SuperFrameSource& source) const;
    void count(const FrameOutcome& outcome, SuperFrameStats& stats);
    std::pair<double, double> channelWeights(const double* left, const double* right) const;
    void weighSide(const double* left, const double* right);
    std::pair<double, double> relativeErrors(const double* left, const double* right) const;
    void refitUnlikePair(const double* left, const double* right, const FrameTarget* target,
                         std::vector<BlockList>& channels, std::size_t midMark, std::size_t sideMark,
                         FrameOutcome& midOutcome, FrameOutcome& sideOutcome);
    void fittingTargets(const SuperFrameSource& source, std::size_t base, FrameTarget* target);

    const StreamLayout& layout;
    // A render's domain starts per block, centred on it.
    static constexpr std::uint32_t renderWindow = 128;

    std::optional<FrameEncoder> encoder;             // base-rate fits
    std::optional<RenderFrameEncoder> renderEncoder; // renders and masters
    std::uint32_t frameLength;
    std::vector<double> centre[2], low[2], high[2];
    std::vector<double> leftLow, leftHigh, rightLow, rightHigh;
    std::vector<double> decoded[2];
    std::vector<double> keptFrame[2]; // a pair's decoded frames while it is fitted again
    std::vector<double> offsetLow[2], offsetHigh[2]; // per base-rate sample
    double lambda = 0.0;      // this super-frame's
    double lambdaStart = 0.0; // a master's next frame starts its search for a lambda that fits here
};

} // namespace ZOLFencoding
