#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "stream_facts.h"

namespace zolfcli {

// What an input is, known before its samples are read.
struct AudioFileFormat {
    int channels = 0;
    int sampleRate = 0;
    // The precision it is coded at: 8, 16, 24 or 32; floating point counts
    // as 32, a lossy or companded coding as 16.
    int bits = 0;
    // Floating-point and lossy inputs are read as doubles, full scale +-1.0;
    // integer PCM as left-justified 32-bit samples.
    bool readsAsDoubles = false;
    std::vector<NamedTag> tags; // title, artist ...
};

// A file that libsndfile can read (WAV, FLAC, AIFF, W64, ...), read in
// order for the encoder: integer PCM exactly, floating point as stored (not
// normalised to its peak), lossy and companded codings as libsndfile decodes
// them to floating point. Opening throws an input error naming the file when
// it is missing, is not audio, has no samples, or is already a ZOLF stream
// (whose data chunk alone would be re-coded).
class AudioFileReader {
public:
    explicit AudioFileReader(const std::filesystem::path& file);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    const AudioFileFormat& format() const { return description; }
    // The frames the file holds, and those its header announces: more when
    // the file is cut short.
    std::uint64_t frames() const { return frameCount; }
    std::uint64_t announcedFrames() const { return announced; }

    // Read up to `count` interleaved frames, fewer only at the end or where
    // reading stops; readInts for integer PCM, readDoubles for the rest.
    // A file that gives none of its samples at all is an input error.
    std::uint64_t readInts(std::int32_t* destination, std::uint64_t count);
    std::uint64_t readDoubles(double* destination, std::uint64_t count);

private:
    template <typename Sample, typename Read>
    std::uint64_t readFrames(Sample* destination, std::uint64_t count, const Read& read);

    struct Sound;
    std::string name;
    std::unique_ptr<Sound> sound;
    AudioFileFormat description;
    std::uint64_t frameCount = 0;
    std::uint64_t announced = 0;
    std::uint64_t delivered = 0;
};

} // namespace zolfcli
