#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "stream/decoder_factory.h"
#include "stream/stream_description.h"
#include "stream/stream_header.h"
#include "stream/why_not_decoded.h"
#include "format/info_tags.h"

namespace zolfcli {

// What libsndfile reads of a WAVE file that is not a ZOLF stream.
struct WaveSummary {
    std::string container; // "WAVE", "WAVE_FORMAT_EXTENSIBLE", "RF64"
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0; // 0 when the samples are not integer PCM
    std::int64_t frames = 0;
};

// Everything the commands tell about an input file.
struct StreamFacts {
    std::filesystem::path file;
    bool isZolf = false;
    StreamDescription description; // what probeStream finds
    StreamHeader header;           // the parse behind it

    // A WAVE file that is not a complete ZOLF stream.
    std::string notZolfReason;
    std::optional<zolf::DataChunkShortfall> cutShort; // its data chunk runs past the file's end
    std::optional<WaveSummary> wave;

    // A ZOLF stream.
    std::uint64_t dataFrames = 0;         // data-chunk frames, decoded or not
    std::uint64_t samplesPerSuperFrame = 0; // F x N base-rate samples
    std::uint64_t superFrameCount = 0;
    std::vector<zolf::Tag> tags; // title, artist ... the stream carries
};

// Reads a file's description. Throws an input error, naming the file, when
// it is missing, unreadable or not a RIFF/WAVE file at all.
StreamFacts inspectStream(const std::filesystem::path& file);

// The same, but a WAVE file that is not a ZOLF stream is an input error too.
StreamFacts inspectZolfStream(const std::filesystem::path& file);

// The mixer the decoder builds for the stream's words.
std::string mixerName(const zolf::ZolfWords& words);

// Why the decoder would refuse the stream at this factor (none when it would
// not), with the output width the decode uses by default.
zolf::OpenFault decoderFault(const StreamFacts& facts, std::uint32_t upsampleFactor, int outputBits);

// Upsample factors up to the default highest rate at which the decoder can
// be built.
std::vector<std::uint32_t> renderableFactors(const StreamFacts& facts);

// The file's name as messages show it.
std::string displayName(const std::filesystem::path& file);

} // namespace zolfcli
