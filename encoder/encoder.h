#pragma once

#include <cstdint>
#include <functional>

#include "encoder/audio_input.h"
#include "encoder/output_sink.h"
#include "encoder/stream_layout.h"
#include "encoder/superframe_encoder.h"

namespace ZOLFencoding {

struct EncodeSummary {
    StreamLayout layout;
    std::uint64_t inputFrames = 0;    // read, per channel, at the input rate
    std::uint64_t clippedSamples = 0; // of the input, at full scale
    std::uint64_t dataBytes = 0;      // samples of the data chunk
    std::uint64_t findBytes = 0;      // compressed super-frames
    std::uint64_t fileBytes = 0;
    unsigned threads = 0;
    SuperFrameStats stats;
};

// Called on the calling thread with the fraction of super-frames written.
using ProgressCallback = std::function<void(double)>;

// At most this many bytes of input, super-frames being coded and their
// results are held at a time, whatever the input's length.
constexpr std::uint64_t encoderWindowBytes = 96 << 20;

// Codes `input` into `sink`, reading it in order as the super-frames are
// coded: super-frames are coded independently on `settings.threads`
// threads (0: one per core) and written in order, and the output does not
// depend on the number of threads. Throws an EncodeError for input or
// settings that cannot be coded.
EncodeSummary encodeStream(AudioSource& input, const EncodeSettings& settings, OutputSink& sink,
                           const ProgressCallback& progress = {});

// The same for audio held whole.
EncodeSummary encodeAudio(const InputAudio& audio, const EncodeSettings& settings, OutputSink& sink,
                          const ProgressCallback& progress = {});

} // namespace ZOLFencoding
