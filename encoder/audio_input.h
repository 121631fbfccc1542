#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/info_tags.h"

namespace ZOLFencoding {

// What an input is, known before its samples are read.
struct AudioFormat {
    int channels = 0;
    std::uint32_t sampleRate = 0;
    int sourceBits = 0;         // 8, 16, 24 or 32 (floating point reads as 32)
    std::string formatName;     // e.g. "FLAC, 16-bit"
    std::vector<zolf::Tag> tags; // title, artist ..., stored with the stream
};

// Audio held whole, every sample scaled to the full 32-bit range (an 8-bit
// sample v reads as v x 2^24, a 24-bit one as v x 2^8).
struct InputAudio : AudioFormat {
    std::vector<std::int32_t> samples; // interleaved

    // Samples beyond full scale (+-1.0) in a floating-point or lossy input,
    // stored as the nearest full-scale value.
    std::uint64_t clippedSamples = 0;
    // The frames the file's header announces: more than frames() when the
    // file is cut short, and then only what it holds is here.
    std::uint64_t announcedFrames = 0;

    std::uint64_t frames() const { return channels == 0 ? 0 : samples.size() / static_cast<std::size_t>(channels); }
    bool cutShort() const { return announcedFrames > frames(); }
};

// An input read in order, a block of frames at a time, scaled as
// InputAudio's samples are, so that it need not be held whole.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual const AudioFormat& format() const = 0;
    // The frames the source expects to deliver.
    virtual std::uint64_t frames() const = 0;
    // Reads up to `count` frames, interleaved, into `destination`; fewer
    // only at the end or where reading fails.
    virtual std::uint64_t read(std::int32_t* destination, std::uint64_t count) = 0;
    // Samples clipped at full scale so far.
    virtual std::uint64_t clippedSamples() const = 0;
};

// An InputAudio read as a source; it must outlive the source.
class MemoryAudioSource final : public AudioSource {
public:
    explicit MemoryAudioSource(const InputAudio& audio) : audio(audio) {}
    const AudioFormat& format() const override { return audio; }
    std::uint64_t frames() const override { return audio.frames(); }
    std::uint64_t read(std::int32_t* destination, std::uint64_t count) override;
    std::uint64_t clippedSamples() const override { return audio.clippedSamples; }

private:
    const InputAudio& audio;
    std::uint64_t position = 0;
};

// Full scale +-1.0 maps to a `bits`-wide sample, rounded to the nearest and
// placed at the top of 32 bits; louder samples clip and are counted, and NaN
// reads as silence, counted as clipped.
std::int32_t fullScaleSample(double value, int bits, std::uint64_t& clipped);

} // namespace ZOLFencoding
