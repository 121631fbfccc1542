#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "encoder/audio_input.h"
#include "encoder/output_sink.h"
#include "encoder/stream_layout.h"
#include "encoder/superframe_encoder.h"

namespace ZOLFencoding {

struct EncodeSummary {
    StreamLayout layout;
    std::uint64_t inputFrames = 0; // per channel, at the input rate
    std::uint64_t dataBytes = 0;   // samples of the data chunk
    std::uint64_t findBytes = 0;   // compressed super-frames
    std::uint64_t fileBytes = 0;
    unsigned threads = 0;
    SuperFrameStats stats;
};

// Called on the calling thread with the fraction of super-frames written.
using ProgressCallback = std::function<void(double)>;

// Codes `audio` into `sink`. Super-frames are coded independently on
// `settings.threads` threads (0: one per core) and written in order; the
// output does not depend on the number of threads. Throws an EncodeError
// for input or settings that cannot be coded.
EncodeSummary encodeAudio(const InputAudio& audio, const EncodeSettings& settings, OutputSink& sink,
                          const ProgressCallback& progress = {});

// Reads `input` and writes the stream to `output`, through a temporary file
// beside it that is renamed onto it only once complete: on any failure no
// output file is left behind.
EncodeSummary encodeFile(const std::filesystem::path& input, const std::filesystem::path& output,
                         const EncodeSettings& settings, const ProgressCallback& progress = {});

} // namespace ZOLFencoding
