#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "encoder/audio_input.h"

namespace ZOLFencoding {

// A file that libsndfile can read (WAV, FLAC, AIFF, W64, ...), read as a
// source. Floating point maps +-1.0 to full scale; lossy and companded
// codings are decoded as floating point and rounded to 16 bits. Opening
// throws an EncodeError naming the file when it is missing, is not audio,
// has no samples, or is already a ZOLF stream (whose data chunk alone would
// be re-coded).
class AudioFileReader final : public AudioSource {
public:
    explicit AudioFileReader(const std::filesystem::path& file);
    ~AudioFileReader() override;
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    const AudioFormat& format() const override { return description; }
    std::uint64_t frames() const override { return frameCount; }
    // Stores `tags` with the stream in place of the file's own.
    void replaceTags(std::vector<zolf::Tag> tags) { description.tags = std::move(tags); }
    std::uint64_t read(std::int32_t* destination, std::uint64_t count) override;
    std::uint64_t clippedSamples() const override { return clipped; }

    // The frames the file's header announces: more than frames() when the
    // file is cut short.
    std::uint64_t announcedFrames() const { return announced; }
    // Frames delivered so far.
    std::uint64_t framesRead() const { return delivered; }

private:
    struct Sound;
    std::string name;
    std::unique_ptr<Sound> sound;
    AudioFormat description;
    std::uint64_t frameCount = 0;
    std::uint64_t announced = 0;
    std::uint64_t delivered = 0;
    std::uint64_t clipped = 0;
    std::vector<double> block; // floating-point reads, before scaling
};

// The whole of a file, through an AudioFileReader.
InputAudio readAudio(const std::filesystem::path& file);

} // namespace ZOLFencoding
