#pragma once

#include <cstdint>
#include <optional>

#include "format/output_defaults.h"

namespace zolfplugin {

constexpr int maxOutputRate = static_cast<int>(zolf::highestDefaultOutputRate);
constexpr int chunkFrames = 576;
// The most the output module takes in one Write.
constexpr int maxWriteBytes = 8192;

// The highest rate sampleRate x 2^k up to maxOutputRate for which tryOpen
// returns true, or 0 when none does. Every candidate is tried, in rising
// order, and the last one accepted wins; a rate that is not positive gets
// no trial.
template <class TryOpen>
int negotiateOutputRate(int sampleRate, TryOpen&& tryOpen)
{
    if (sampleRate <= 0)
        return 0;
    int accepted = 0;
    // sampleRate <= maxOutputRate inside the loop, so no candidate passes
    // twice that.
    for (int factor = 1, candidate = sampleRate; candidate <= maxOutputRate;
         factor *= 2, candidate = sampleRate * factor) {
        if (tryOpen(candidate))
            accepted = candidate;
    }
    return accepted;
}

// The byte sizes the decode thread works with.
struct PlaybackGeometry {
    int bytesPerFrame = 0;   // one sample frame of output
    int chunkBytes = 0;      // chunkFrames frames: what one read asks for
    int superFrameBytes = 0; // one decoded super-frame: the most a read delivers
    int writePieceBytes = 0; // the largest piece of a chunk handed to one Write
};

// Empty when a size is not positive or does not fit in an int with room to
// double the chunk.
inline std::optional<PlaybackGeometry> playbackGeometry(int outputBits, int outputChannels,
                                                        std::uint32_t framesPerSuperFrame,
                                                        std::uint32_t samplesPerFrame, int upsampleFactor)
{
    const std::int64_t bytesPerSample = outputBits / 8;
    const std::int64_t bytesPerFrame = bytesPerSample * outputChannels;
    const std::int64_t chunkBytes = bytesPerFrame * chunkFrames;
    const std::int64_t superFrameBytes = bytesPerFrame * std::int64_t{samplesPerFrame} * framesPerSuperFrame *
                                         upsampleFactor;
    if (bytesPerSample <= 0 || outputChannels <= 0 || upsampleFactor <= 0 || superFrameBytes <= 0 ||
        chunkBytes > INT32_MAX / 2 || superFrameBytes > INT32_MAX)
        return std::nullopt;

    PlaybackGeometry geometry;
    geometry.bytesPerFrame = static_cast<int>(bytesPerFrame);
    geometry.chunkBytes = static_cast<int>(chunkBytes);
    geometry.superFrameBytes = static_cast<int>(superFrameBytes);
    // Whole frames per Write; a frame wider than a Write can take is cut.
    geometry.writePieceBytes = geometry.bytesPerFrame <= maxWriteBytes
                                   ? maxWriteBytes / geometry.bytesPerFrame * geometry.bytesPerFrame
                                   : maxWriteBytes;
    return geometry;
}

// The bit rate announced to the player, in kbit/s.
inline int announcedKbps(int outputChannels, int outputBits, int outputRate)
{
    const std::int64_t kbps = std::int64_t{outputChannels} * outputBits * outputRate / 1000;
    return kbps > INT32_MAX ? INT32_MAX : static_cast<int>(kbps);
}

} // namespace zolfplugin
