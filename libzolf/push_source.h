#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "encoder/audio_input.h"

namespace zolfapi {

// The audio a caller hands to an encoder, read by the encoder's thread as
// the AudioSource it codes: a bounded window between the two, so that the
// caller blocks while the coding catches up and memory stays bounded
// whatever the input's length.
class PushSource final : public ZOLFencoding::AudioSource {
public:
    PushSource(const ZOLFencoding::AudioFormat& format, std::uint64_t frames, std::uint64_t windowFrames);

    const ZOLFencoding::AudioFormat& format() const override { return description; }
    std::uint64_t frames() const override { return stated; }
    // Blocks until `count` frames have come, the stated frames are all in,
    // or the source is stopped.
    std::uint64_t read(std::int32_t* destination, std::uint64_t count) override;
    std::uint64_t clippedSamples() const override;

    // The caller's side: copies every frame in, waiting for room; false
    // when the source was stopped first (then some may have been taken).
    bool push(const std::int32_t* interleaved, std::uint64_t frames);
    void addClipped(std::uint64_t samples);
    // Replaces the tags the stream is written with. Before the first push
    // only: the encoder's thread reads them once every frame is in, and
    // the lock orders this before its reads.
    void setTags(std::vector<zolf::Tag> tags);
    // Wakes both sides for good: reads end, pushes fail.
    void stop();

private:
    ZOLFencoding::AudioFormat description;
    std::uint64_t stated;
    std::size_t channels;
    std::vector<std::int32_t> ring;
    std::size_t capacityFrames;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t pushed = 0;  // frames in, ever
    std::uint64_t taken = 0;   // frames out, ever
    std::uint64_t clipped = 0;
    bool stopped = false;
};

} // namespace zolfapi
