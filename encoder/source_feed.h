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

// The samples one super-frame is coded from, in stored units.
struct SuperFrameSource {
    std::vector<std::int32_t> anchors;               // its part of the data chunk
    std::vector<std::vector<std::int32_t>> channels; // left and right, or mono, at the input's rate
    // For a render: left and right, or mono, resampled to the fitting rate.
    std::vector<std::vector<double>> render;
    // For a master: what its mid channel needs added, at its rate, so that
    // the means of its blocks are the data chunk's samples (BoxCompensation).
    std::vector<double> meanCorrection;
};

// Reads an input in order and cuts it into the sources of the stream's
// super-frames, silence after the input's end, so that no more than a few
// super-frames of it are held at a time. The data chunk is the mid channel
// (or the left one, coded apart); a master's is resampled to the base rate,
// and a render's target is the input, box-compensated (BoxCompensation),
// resampled to the fitting rate. Both
// look a little ahead, so a source is handed out once the input after it
// has given what it needs.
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
    void feedMeanCorrection();
    void fillMeanCorrection(SuperFrameSource& source);

    AudioSource& input;
    const StreamLayout& layout;
    const std::size_t length;     // input frames per super-frame
    std::vector<std::int32_t> block; // one super-frame's interleaved input
    std::vector<double> mid;         // a master's mid channel, for resampling
    std::vector<double> resampled;
    std::unique_ptr<Downsampler> downsampler;
    std::vector<std::unique_ptr<Upsampler>> upsamplers; // per channel, for a render
    std::vector<BoxCompensation> compensations;          // per channel, before its upsampler
    std::vector<double> channel;                         // one channel of input, for the upsamplers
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
