#include "cli/wave_output.h"

#include <cerrno>
#include <cstring>

#include <sndfile.h>
#include <unistd.h>

#include "cli/cli_error.h"
#include "cli/wave_layout.h"

namespace zolfcli {

namespace {

// Headers of all three containers fit well within this.
constexpr std::uint64_t headerAllowance = 4096;
constexpr std::uint64_t largestRiffBody = 0xFFFFFFFFull;

int subtypeOf(int bitsPerSample)
{
    switch (bitsPerSample) {
    case 8: return SF_FORMAT_PCM_U8;
    case 16: return SF_FORMAT_PCM_16;
    default: return SF_FORMAT_PCM_32;
    }
}

int majorOf(WaveContainer container)
{
    switch (container) {
    case WaveContainer::waveExtensible: return SF_FORMAT_WAVEX;
    case WaveContainer::rf64: return SF_FORMAT_RF64;
    default: return SF_FORMAT_WAV;
    }
}

} // namespace

WaveContainer chooseContainer(int channels, int bitsPerSample, std::uint64_t dataBytes)
{
    if (dataBytes > largestRiffBody - headerAllowance)
        return WaveContainer::rf64;
    if (channels > 2 || bitsPerSample > 16)
        return WaveContainer::waveExtensible;
    return WaveContainer::wave;
}

SF_INFO waveInfoFor(const std::string& name, const WaveFormat& format)
{
    SF_INFO info{};
    info.channels = format.channels;
    info.samplerate = format.sampleRate;
    info.format = majorOf(format.container) | subtypeOf(format.bitsPerSample) | SF_ENDIAN_FILE;
    if (!sf_format_check(&info))
        throw inputError(name + ": libsndfile cannot write " + std::to_string(format.channels) + " channels of " +
                         std::to_string(format.bitsPerSample) + "-bit samples at " +
                         std::to_string(format.sampleRate) + " Hz");
    return info;
}

WaveWriter::WaveWriter(int descriptor, const std::string& name, const WaveFormat& format) : name(name)
{
    SF_INFO info = waveInfoFor(name, format);
    sound = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (sound == nullptr)
        throw inputError(name + ": cannot write a WAVE file: " + sf_strerror(nullptr));
}

WaveWriter::WaveWriter(int descriptor, const std::string& name, const WaveFormat& format, std::uint64_t dataBytes)
    : name(name), streamDescriptor(descriptor), streamDataBytes(dataBytes)
{
    const WaveLayout layout = waveLayoutFor(name, format, dataBytes);
    trailer = layout.trailer;
    writeToStream(layout.header.data(), layout.header.size());
}

WaveWriter::~WaveWriter()
{
    if (sound != nullptr)
        sf_close(sound);
}

void WaveWriter::writeToStream(const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t done = ::write(streamDescriptor, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw inputError(name + ": write failed: " + (done < 0 ? std::strerror(errno) : "nothing written"));
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
}

void WaveWriter::write(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0)
        return;
    if (streamDescriptor >= 0) {
        writeToStream(bytes, count);
        streamWritten += count;
        return;
    }
    const sf_count_t written = sf_write_raw(sound, bytes, static_cast<sf_count_t>(count));
    if (written != static_cast<sf_count_t>(count))
        throw inputError(name + ": write failed: " + sf_strerror(sound) + "; check the free space");
}

void WaveWriter::finish()
{
    if (streamDescriptor >= 0) {
        // The header went out first with this length in it.
        if (streamWritten != streamDataBytes)
            throw inputError(name + ": " + std::to_string(streamWritten) + " bytes of samples written where the header says " +
                             std::to_string(streamDataBytes));
        writeToStream(trailer.data(), trailer.size());
        return;
    }
    SNDFILE* closing = sound;
    sound = nullptr;
    if (sf_close(closing) != 0)
        throw inputError(name + ": the WAVE header could not be completed; check the free space");
}

BackgroundWaveWriter::BackgroundWaveWriter(WaveWriter& writer, std::size_t bufferBytes)
    : writer(writer), bufferBytes(bufferBytes)
{
    for (auto& buffer : buffers)
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes);
    thread = std::thread([this] { run(); });
}

BackgroundWaveWriter::~BackgroundWaveWriter()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void BackgroundWaveWriter::throwIfFailed()
{
    if (failure)
        std::rethrow_exception(failure);
}

std::uint8_t* BackgroundWaveWriter::acquire()
{
    std::unique_lock lock(mutex);
    // Every buffer but the one handed out may be queued.
    changed.wait(lock, [this] { return queued < bufferCount || failure; });
    throwIfFailed();
    return buffers[next].get();
}

void BackgroundWaveWriter::submit(std::size_t count)
{
    {
        const std::lock_guard lock(mutex);
        filled[next] = count;
        next = (next + 1) % bufferCount;
        ++queued;
    }
    changed.notify_all();
}

void BackgroundWaveWriter::finish()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return queued == 0 || failure; });
    throwIfFailed();
}

// Writes the queued buffers oldest first, outside the lock. After a failed
// write it writes nothing more and leaves the error for the caller.
void BackgroundWaveWriter::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return queued > 0 || stopping; });
        if (stopping)
            return;
        const int oldest = (next - queued + bufferCount) % bufferCount;
        lock.unlock();
        std::exception_ptr error;
        try {
            writer.write(buffers[oldest].get(), filled[oldest]);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        --queued;
        failure = error;
        changed.notify_all();
        if (failure)
            return;
    }
}

} // namespace zolfcli
