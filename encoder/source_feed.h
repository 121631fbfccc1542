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

class SourceTargets;

// The samples one super-frame is coded from, in stored units.
struct SuperFrameSource {
    std::vector<std::int32_t> anchors;               // its part of the data chunk
    std::vector<std::vector<std::int32_t>> channels; // left and right, or mono, at the input's rate
    // For a render: left and right, or mono, resampled to the fitting rate.
    std::vector<std::vector<double>> render;
    // For a master: what its mid channel needs added, at its rate, so that
    // the means of its blocks are the data chunk's samples (BoxCompensation).
    std::vector<double> meanCorrection;
    // For a stereo master: its mid and side resampled to the base rate, not
    // rounded (one per base-rate frame), which left and right at the base
    // rate are kept to; and what the side needs added, at the master's
    // rate, so that its block means are those samples.
    std::vector<double> baseMid, baseSide;
    std::vector<double> sideCorrection;

    // What `targets` makes the render, or a master's anchors and mean
    // correction, from before the super-frame is coded (null: nothing to
    // make): for a render, left and right, or mono; for a master, its mid
    // channel and a stereo one's side; each from input frame contextStart on, over the super-frame
    // and SourceTargets::contextFrames either side within the stream.
    const SourceTargets* targets = nullptr;
    std::vector<std::vector<double>> context;
    std::uint64_t contextStart = 0;
    std::uint64_t start = 0; // the super-frame's first base-rate frame
};

// Makes the part of a source that a whole-stream resampling would give, one
// super-frame at a time and in any thread, from the input around it:
//  - a render's target: its input box-compensated (BoxCompensation) and
//    resampled to the fitting rate (Upsampler);
//  - a master's data chunk: its mid channel resampled to the base rate
//    (Downsampler), rounded; and its mean correction: those samples less
//    the master's block means, box-compensated and upsampled.
// Each resampling runs over the super-frame and `margin` base-rate frames
// either side, of which the super-frame's own part is kept. The filter
// gives over any stretch of input exactly what it gives over the whole;
// the upsampler differs from one over the whole input by rounding alone
// (2e-11 of 16-bit sample values at factors 2 to 16) and the downsampler by
// 2e-6 once 256 frames lie either side, and `margin` is twice that. So
// these are made on every core, each the same whichever thread makes it.
class SourceTargets {
public:
    static constexpr std::uint64_t margin = 512;

    explicit SourceTargets(const StreamLayout& layout);

    // Base-rate frames a source's context holds either side of its
    // super-frame: a margin and what the filter reads past it, and for a
    // master another margin for the data chunk's samples that the filter
    // reads.
    static std::uint64_t contextFrames(const StreamLayout& layout);

    // Fills the source's render, or anchors and mean correction, from its
    // context, and frees the context.
    void make(SuperFrameSource& source) const;

private:
    void makeRender(SuperFrameSource& source) const;
    void makeMaster(SuperFrameSource& source) const;
    std::vector<double> upsampled(const std::vector<double>& values, std::uint64_t from, std::uint64_t start) const;

    const StreamLayout& layout;
    const std::uint32_t factor; // of the upsampling: the fitting factor
    const BoxCompensation filter; // a fresh one, copied for each use (its taps take long to compute)
};

// Reads an input in order and cuts it into the sources of the stream's
// super-frames, silence after the input's end, so that no more than a few
// super-frames of it are held at a time. The data chunk is the mid channel
// (or the left one, coded apart); a render's and a master's sources carry
// the input around them that SourceTargets needs, so a source is handed out
// once the input after it has given that.
class SourceFeed {
public:
    SourceFeed(AudioSource& input, const StreamLayout& layout);

    // The next super-frame's source; null after the last one.
    std::unique_ptr<SuperFrameSource> next();

    // Input frames read so far.
    std::uint64_t framesRead() const { return read; }

private:
    void readSuperFrame();
    void fillAnchors(SuperFrameSource& source);
    void fillContext(SuperFrameSource& source);

    AudioSource& input;
    const StreamLayout& layout;
    const std::size_t length;        // input frames per super-frame
    std::vector<std::int32_t> block; // one super-frame's interleaved input
    std::unique_ptr<SourceTargets> targets;
    // What the contexts of the sources to come are cut from, from input
    // frame historyStart to what has been read: a render's channels, or a
    // master's mid channel.
    std::vector<std::vector<double>> history;
    std::uint64_t historyStart = 0;
    std::deque<std::unique_ptr<SuperFrameSource>> pending; // read, not yet handed out
    std::uint64_t handedOut = 0;
    std::uint64_t superFramesRead = 0;
    std::uint64_t read = 0;
};

} // namespace ZOLFencoding
