#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "stream_facts.h"

struct sf_private_tag;

namespace zolfcli {

enum class WaveContainer {
    wave,           // WAVE_FORMAT_PCM
    waveExtensible, // WAVE_FORMAT_EXTENSIBLE with a channel mask
    rf64,           // RF64, for data that a 32-bit RIFF size cannot hold
    w64,            // Sony Wave64
    aiff,           // AIFF, big-endian samples
    flac,           // FLAC, 8, 16 or 24 bits
};

// The file type asked for: `typeName` (flac, wav, w64, rf64 or aiff) when
// given, else the extension of `output`; an unknown extension gives WAVE.
// WAVE itself is returned as WaveContainer::wave and refined by
// chooseContainer. Throws a usage error for an unknown type name.
WaveContainer chooseFileType(const std::string& typeName, const std::string& output);

// The name of the file type, as the decode summary gives it.
const char* fileTypeName(WaveContainer container);

// The sample width the file gets, from the width the decoder delivers and the
// one asked for: 24 keeps the top 24 bits of 32-bit samples, truncated toward
// zero; FLAC, which holds at most 24 bits, takes 32-bit samples as 24 unless
// 32 was asked for, which is refused. Throws a usage error.
int chooseFileBits(WaveContainer container, int decodedBits, std::optional<int> requestedBits);

// The container players expect for this output: the extensible format for
// more than two channels or more than 16 bits, RF64 once the file would pass
// 4 GiB.
WaveContainer chooseContainer(int channels, int bitsPerSample, std::uint64_t dataBytes);

struct WaveFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0; // in the file: 8 (unsigned), 16, 24 or 32
    WaveContainer container = WaveContainer::wave;
    // Width of the samples handed to write(): 32 for 24-bit files, else
    // bitsPerSample.
    int decodedBits() const { return bitsPerSample == 24 ? 32 : bitsPerSample; }
};

// A sound file written through libsndfile on an open descriptor. Samples are
// handed over as the little-endian bytes the decoder delivers. WAVE files of
// the decoded width take them without any conversion; other files get them
// through libsndfile's int interface, each sample placed in the top bits of an
// int so that libsndfile's narrowing drops only zero bits.
class WaveWriter {
public:
    WaveWriter(int descriptor, const std::string& name, const WaveFormat& format);
    // A stream, which cannot be sought back in: the header, with the
    // `dataBytes` of samples that must follow, is written at once, and the
    // samples go out unbuffered.
    WaveWriter(int descriptor, const std::string& name, const WaveFormat& format, std::uint64_t dataBytes);
    ~WaveWriter();
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    // Stores the tags in the file (WAVE LIST/INFO, FLAC Vorbis comments,
    // AIFF names), before the first sample; a stream carries none.
    void setTags(const std::vector<NamedTag>& tags);
    // Whole sample frames only. Throws an input error when the write fails.
    void write(const std::uint8_t* bytes, std::size_t count);
    // Completes the header; throws an input error when that fails.
    void finish();

private:
    void writeToStream(const std::uint8_t* bytes, std::size_t count);
    void writeAsInts(const std::uint8_t* bytes, std::size_t count);

    std::string name;
    sf_private_tag* sound = nullptr;
    int streamDescriptor = -1;
    std::uint64_t streamDataBytes = 0;
    std::uint64_t streamWritten = 0;
    std::vector<std::uint8_t> trailer;
    std::size_t channels = 1;
    int decodedBits = 0;
    int fileBits = 0;
    bool convert = false;
    std::vector<int> ints;
};

// Hands filled buffers to a WaveWriter on a thread of its own, so that the
// next buffer is filled while the last one is written. The buffers, two of
// `bufferBytes` each, are allocated here once; a caller takes one with
// acquire(), fills it and gives it back with submit().
class BackgroundWaveWriter {
public:
    BackgroundWaveWriter(WaveWriter& writer, std::size_t bufferBytes);
    // Stops the thread; buffers not yet written are dropped.
    ~BackgroundWaveWriter();
    BackgroundWaveWriter(const BackgroundWaveWriter&) = delete;
    BackgroundWaveWriter& operator=(const BackgroundWaveWriter&) = delete;

    // A free buffer, once the write of the one before the last has ended.
    // Throws the error of a write that failed.
    std::uint8_t* acquire();
    // Queues the buffer acquire() gave, with `count` bytes filled.
    void submit(std::size_t count);
    // Returns once every submitted buffer is written; throws the error of a
    // write that failed.
    void finish();

private:
    static constexpr int bufferCount = 2;

    void run();
    void throwIfFailed();

    WaveWriter& writer;
    std::unique_ptr<std::uint8_t[]> buffers[bufferCount];
    std::size_t filled[bufferCount] = {};
    // Buffers are used in turn: `next` is the one acquire() hands out,
    // `queued` how many of those before it wait for the thread.
    int next = 0;
    int queued = 0;
    bool stopping = false;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
};

} // namespace zolfcli
