#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ZOLFencoding {

// Audio as read from a file, every sample scaled to the full 32-bit range
// (an 8-bit sample v reads as v x 2^24, a 24-bit one as v x 2^8).
struct InputAudio {
    int channels = 0;
    std::uint32_t sampleRate = 0;
    int sourceBits = 0;         // 8, 16, 24 or 32 (floating point reads as 32)
    bool floatingPoint = false;
    std::string formatName;     // e.g. "FLAC, 16-bit"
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

// Reads a whole file that libsndfile can read (WAV, FLAC, AIFF, W64, ...).
// Floating point maps +-1.0 to full scale; lossy and companded codings are
// decoded as floating point and rounded to 16 bits. Throws an EncodeError
// naming the file when it is missing, is not audio, has no samples, or is
// already a ZOLF stream (whose data chunk alone would be re-coded).
InputAudio readAudio(const std::filesystem::path& file);

} // namespace ZOLFencoding
