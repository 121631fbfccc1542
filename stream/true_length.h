#pragma once

#include <cstdint>
#include <optional>

#include "format/length_chunk.h"
#include "platform/file.h"
#include "stream/stream_header.h"

namespace zolf {

// Whether a recorded length can belong to the stream of `header`: counted
// at the data chunk's rate times 2^k, and ending inside the last whole
// super-frame (a length that leaves a super-frame wholly unused, or runs
// past the last one, is no length our encoder writes).
bool trueLengthFits(const StreamHeader& header, TrueLength length);

// Looks for the length chunk after the FIND body of a parsed stream and
// keeps it in header.trueLength when it fits; one that is there but does
// not fit sets header.trueLengthIgnored. The file's position afterwards
// carries no meaning.
void readTrueLength(platform::File& file, StreamHeader& header);

// Output samples per channel at `upsampleFactor` of the audio the stream
// was made from, when it records its length: the length at the output
// rate, rounded up.
std::optional<std::uint64_t> trueOutputSamples(const StreamHeader& header, std::uint32_t upsampleFactor);

// How long a stream is at its base rate, as players and tools tell it.
struct StreamLength {
    std::uint64_t superFrames = 0;      // whole super-frames
    std::uint64_t wholeSamples = 0;     // per channel in them
    std::uint64_t playedSamples = 0;    // the recorded length, or every whole super-frame
    std::uint64_t paddingSamples = 0;   // decoded, but after the recorded length
    std::uint64_t undecodedSamples = 0; // data-chunk frames after the last whole super-frame
    // The duration: the recorded length at its own rate, or the played
    // samples at the base rate.
    std::uint64_t durationFrames = 0;
    std::uint32_t durationRate = 0;
};

StreamLength streamLength(const StreamHeader& header);

// The duration in seconds, durationFrames / durationRate; 0 when the rate
// is 0.
inline double durationSeconds(const StreamLength& length)
{
    return length.durationRate == 0
               ? 0.0
               : static_cast<double>(length.durationFrames) / static_cast<double>(length.durationRate);
}

} // namespace zolf
