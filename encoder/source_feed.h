#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "encoder/audio_input.h"
#include "encoder/box_compensation.h"
#include "encoder/resampler.h"
#include "encoder/stream_layout.h"

namespace ZOLFencoding {

class RenderTargets;

// The samples one super-frame is coded from, in stored units.
struct SuperFrameSource {
    std::vector<std::int32_t> anchors;               // its part of the data chunk
    std::vector<std::vector<std::int32_t>> channels; // left and right, or mono, at the input's rate
    // For a render: left and right, or mono, resampled to the fitting rate
    // by `targets` from the context, before the super-frame is coded.
    std::vector<std::vector<double>> render;
    const RenderTargets* targets = nullptr;
    // For a render: left and right, or mono, from input frame contextStart
    // on, over the super-frame and RenderTargets::context frames either
    // side within the stream.
    std::vector<std::vector<double>> context;
    std::uint64_t contextStart = 0;
    std::uint64_t start = 0; // the super-frame's first input frame
    // For a master: what its mid channel needs added, at its rate, so that
    // the means of its blocks are the data chunk's samples (BoxCompensation).
    std::vector<double> meanCorrection;
};

// Makes a render's target for one super-frame at a time, in any thread:
// its input box-compensated (BoxCompensation) and resampled to the fitting
// rate (Upsampler) over the super-frame and `margin` frames either side,
// of which the super-frame's own part is kept. The filter gives over any
// stretch of input exactly what it gives over the whole; the resampler
// differs from a resampling of the whole input by rounding alone (2e-11 of
// 16-bit sample values at every factor from 2 to 16) once 256 frames of
// input lie either side, and `margin` is twice that. So targets are made
// on every core, and each is the same whichever thread makes it.
class RenderTargets {
public:
    static constexpr std::uint64_t margin = 512;
    // Input frames a source's context holds either side: the margin and
    // what the filter reads past it.
    static constexpr std::uint64_t context = margin + BoxCompensation::halfWidth;

    explicit RenderTargets(const StreamLayout& layout);

    // Fills source.render from source.context, and frees the context.
    void make(SuperFrameSource& source) const;

private:
    const StreamLayout& layout;
    const BoxCompensation filter; // a fresh one, copied for each channel (its taps take long to compute)
};

// Reads an input in order and cuts it into the sources of the stream's
// super-frames, silence after the input's end, so that no more than a few
// super-frames of it are held at a time. The data chunk is the mid channel
// (or the left one, coded apart); a master's is resampled to the base rate,
// which looks a little ahead, and a render's source carries the input
// around it that its target is made from (RenderTargets), so a source is
// handed out once the input after it has given what it needs.
class SourceFeed {
public:
    SourceFeed(AudioSource& input, const StreamLayout& layout);

    // The next super-frame's source; null after the last one.
    std::unique_ptr<SuperFrameSource> next();

    // Input frames read so far.
    std::uint64_t framesRead() const { return read; }

private:
    void readSuperFrame();
    SuperFrameSource& pendingSource(std::uint64_t superFrame);
    void anchorUpTo(std::uint64_t superFrame);
    void fillAnchors(SuperFrameSource& source);
    void resampleAnchors(SuperFrameSource& source);
    void pullAll(ResampledStream& stream, std::vector<double>& destination);
    void fillContext(SuperFrameSource& source);
    void feedMeanCorrection();
    void fillMeanCorrection(SuperFrameSource& source);

    AudioSource& input;
    const StreamLayout& layout;
    const std::size_t length;     // input frames per super-frame
    std::vector<std::int32_t> block; // one super-frame's interleaved input
    std::vector<double> mid;         // a master's mid channel, for resampling
    std::vector<double> resampled;
    std::unique_ptr<Downsampler> downsampler;
    // A render's input from frame historyStart to what has been read, per
    // channel: what the contexts of the sources to come are cut from.
    std::vector<std::vector<double>> history;
    std::uint64_t historyStart = 0;
    std::unique_ptr<RenderTargets> targets;
    std::vector<double> compensated;
    // A master's mean correction: the data chunk less the master's block
    // means, compensated and upsampled.
    std::unique_ptr<BoxCompensation> correctionFilter;
    std::unique_ptr<Upsampler> correctionUpsampler;
    std::vector<double> mismatch;
    std::uint64_t correctionFed = 0; // super-frames whose mismatch went in
    bool correctionEnded = false;
    std::deque<std::unique_ptr<SuperFrameSource>> pending; // read, not yet handed out
    std::uint64_t handedOut = 0;
    std::uint64_t anchored = 0; // super-frames whose anchors are known
    std::uint64_t superFramesRead = 0;
    bool inputEnded = false; // the resampler has had all of it
    std::uint64_t read = 0;
};

} // namespace ZOLFencoding
