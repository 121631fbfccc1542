#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct sf_private_tag;

namespace zolfcli {

enum class WaveContainer {
    wave,           // WAVE_FORMAT_PCM
    waveExtensible, // WAVE_FORMAT_EXTENSIBLE with a channel mask
    rf64,           // RF64, for data that a 32-bit RIFF size cannot hold
};

// The container players expect for this output: the extensible format for
// more than two channels or more than 16 bits, RF64 once the file would pass
// 4 GiB.
WaveContainer chooseContainer(int channels, int bitsPerSample, std::uint64_t dataBytes);

struct WaveFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0; // 8 (unsigned), 16 or 32
    WaveContainer container = WaveContainer::wave;
};

// A WAVE file written through libsndfile on an open descriptor. Samples are
// handed over as the little-endian bytes they are stored as and written
// without any conversion.
class WaveWriter {
public:
    WaveWriter(int descriptor, const std::string& name, const WaveFormat& format);
    ~WaveWriter();
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    // Whole sample frames only. Throws an input error when the write fails.
    void write(const std::uint8_t* bytes, std::size_t count);
    // Completes the header; throws an input error when that fails.
    void finish();

private:
    std::string name;
    sf_private_tag* sound = nullptr;
};

} // namespace zolfcli
