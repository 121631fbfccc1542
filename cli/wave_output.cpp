/*
 * Picks the type and sample width of an output file and writes decoded samples to it. A WaveWriter
 * works in one of two modes: on a seekable file libsndfile does the writing and completes the
 * header in finish(), while on a stream the finished header goes out at once and the samples
 * follow directly. BackgroundWaveWriter puts such a writer on its own thread behind two buffers
 * used in turn. Its finish() must return before the WaveWriter's own finish() is called, since the
 * writer itself has no lock.
 */
#include "wave_output.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sndfile.h>

#include "cli_error.h"
#include "descriptor_io.h"
#include "file_names.h"
#include "sndfile_tags.h"
#include "wave_layout.h"

namespace zolfcli {

namespace {

// Headers of all three containers fit well within this.
constexpr std::uint64_t headerAllowance = 4096;
// The largest value a 32-bit RIFF size field can hold.
constexpr std::uint64_t largestRiffBody = 0xFFFFFFFFull;
// Samples converted for libsndfile's int interface per call.
constexpr std::size_t intsPerSlice = 1 << 16;

int subtypeOf(WaveContainer container, int bitsPerSample)
{
    // AIFF and FLAC keep 8-bit samples signed.
    const bool signedBytes = container == WaveContainer::aiff || container == WaveContainer::flac;
    switch (bitsPerSample) {
    case 8: return signedBytes ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8;
    case 16: return SF_FORMAT_PCM_16;
    case 24: return SF_FORMAT_PCM_24;
    default: return SF_FORMAT_PCM_32;
    }
}

// Plain WAVE is the default case.
int majorOf(WaveContainer container)
{
    switch (container) {
    case WaveContainer::waveExtensible: return SF_FORMAT_WAVEX;
    case WaveContainer::rf64: return SF_FORMAT_RF64;
    case WaveContainer::w64: return SF_FORMAT_W64;
    case WaveContainer::aiff: return SF_FORMAT_AIFF;
    case WaveContainer::flac: return SF_FORMAT_FLAC;
    default: return SF_FORMAT_WAV;
    }
}

// Wave64 is left out: this also decides what may go to a stream, and only the RIFF family may.
bool isWave(WaveContainer container)
{
    return container == WaveContainer::wave || container == WaveContainer::waveExtensible ||
           container == WaveContainer::rf64;
}

// Only little-endian files of the decoded width take the decoder's bytes as
// they are.
bool takesBytesAsTheyAre(const WaveFormat& format)
{
    // 24-bit files need conversion because their samples arrive as 32-bit ones. AIFF is big-endian
    // and FLAC is compressed, so neither can take raw bytes.
    return (isWave(format.container) || format.container == WaveContainer::w64) && format.bitsPerSample != 24;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowercase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

struct TypeName {
    const char* name;
    WaveContainer container;
};

// The extensible format has no name here; asking for "wav" gives WaveContainer::wave.
constexpr TypeName typeNames[] = {
    {"wav", WaveContainer::wave}, {"wave", WaveContainer::wave}, {"w64", WaveContainer::w64},   {"rf64", WaveContainer::rf64},
    {"aiff", WaveContainer::aiff}, {"aif", WaveContainer::aiff}, {"flac", WaveContainer::flac},
};

// Matches exactly, so callers pass the name in lowercase.
std::optional<WaveContainer> containerNamed(const std::string& name)
{
    for (const TypeName& entry : typeNames)
        if (name == entry.name)
            return entry.container;
    return std::nullopt;
}

// The 32-bit sample at `bytes`, stored little-endian.
std::int32_t int32At(const std::uint8_t* bytes)
{
    // Built byte by byte, so it works on a host of either byte order and for unaligned input.
    const std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(value);
}

// One decoded sample in the top bits of an int, at the file's width. The
// 24-bit one is truncated toward zero, as the decoder truncates its own
// output; an arithmetic shift would floor negative values instead.
int topAlignedSample(const std::uint8_t* bytes, int decodedBits, int fileBits)
{
    switch (decodedBits) {
    // Unsigned bytes are centred first: 128 becomes 0, 0 the lowest int and 255 becomes 127 *
    // 2^24. Multiplying avoids shifting a negative value.
    case 8: return (int{bytes[0]} - 128) * (1 << 24);
    case 16: return static_cast<std::int16_t>(std::uint16_t{bytes[0]} | std::uint16_t{bytes[1]} << 8) * (1 << 16);
    default: {
        const std::int32_t value = int32At(bytes);
        // For example, -257 becomes -256, where a shift down and up again would give -512.
        return fileBits == 24 ? value / 256 * 256 : value;
    }
    }
}

} // namespace

WaveContainer chooseContainer(int channels, int bitsPerSample, std::uint64_t dataBytes)
{
    // Size is tested first, so a large output becomes RF64 whatever its channels and width. The
    // allowance is taken from the limit rather than added to dataBytes, where it could wrap
    // around.
    if (dataBytes > largestRiffBody - headerAllowance)
        return WaveContainer::rf64;
    if (channels > 2 || bitsPerSample > 16)
        return WaveContainer::waveExtensible;
    return WaveContainer::wave;
}

WaveContainer chooseFileType(const std::string& typeName, const std::string& output)
{
    // An explicit type wins over the extension, and an unknown one is refused rather than guessed.
    if (!typeName.empty()) {
        if (const auto container = containerNamed(lowercase(typeName)))
            return *container;
        throw usageError("--type " + typeName + " is not a type zolf writes; use flac, wav, w64, rf64 or aiff");
    }
    // Only the last path component counts, so a dot in a folder name is not taken for an
    // extension.
    const std::string name = utf8Name(pathFromUtf8(output).filename());
    const std::size_t dot = name.rfind('.');
    // No dot, or just a leading one as in ".wav", means there is no extension.
    if (dot == std::string::npos || dot == 0)
        return WaveContainer::wave;
    const std::string extension = name.substr(dot + 1);
    if (const auto container = containerNamed(lowercase(extension)))
        return *container;
    // A FIFO or a device is written as a stream whatever its name; a folder
    // is refused where the output is opened.
    std::error_code error;
    // The error_code overload keeps a missing file from throwing; it then counts as not existing
    // and the extension is refused below.
    const std::filesystem::file_status existing = std::filesystem::status(pathFromUtf8(output), error);
    if (std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing))
        return WaveContainer::wave;
    // Writing WAVE under a name that says otherwise would mislead every
    // program that goes by the name.
    throw usageError(output + ": ." + extension +
                     " is not a type zolf writes (flac, wav, w64, rf64, aiff); --type says what to write");
}

const char* fileTypeName(WaveContainer container)
{
    switch (container) {
    case WaveContainer::w64: return "Wave64";
    case WaveContainer::aiff: return "AIFF";
    case WaveContainer::flac: return "FLAC";
    case WaveContainer::rf64: return "RF64";
    default: return "WAVE";
    }
}

int chooseFileBits(WaveContainer container, int decodedBits, std::optional<int> requestedBits)
{
    const bool flac = container == WaveContainer::flac;
    // 32-bit samples for FLAC become 24 when no width was requested, but an explicit request for
    // 32 falls through to the error below.
    if (requestedBits == 24 || (flac && decodedBits == 32 && !requestedBits))
        return 24;
    if (flac && decodedBits == 32)
        throw usageError("FLAC holds at most 24 bits; use --bits 24 or --bits 16");
    return decodedBits;
}

SF_INFO waveInfoFor(const std::string& name, const WaveFormat& format)
{
    SF_INFO info{};
    info.channels = format.channels;
    info.samplerate = format.sampleRate;
    // SF_ENDIAN_FILE leaves the byte order to the container's own default.
    info.format = majorOf(format.container) | subtypeOf(format.container, format.bitsPerSample) | SF_ENDIAN_FILE;
    if (!sf_format_check(&info))
        throw inputError(name + ": libsndfile cannot write " + std::to_string(format.channels) + " channels of " +
                         std::to_string(format.bitsPerSample) + "-bit samples at " +
                         std::to_string(format.sampleRate) + " Hz");
    return info;
}

WaveWriter::WaveWriter(int descriptor, const std::string& name, const WaveFormat& format)
    : name(name), channels(static_cast<std::size_t>(format.channels)), decodedBits(format.decodedBits()),
      fileBits(format.bitsPerSample), convert(!takesBytesAsTheyAre(format))
{
    SF_INFO info = waveInfoFor(name, format);
    // SF_FALSE leaves the descriptor open after sf_close, so closing it stays with the caller.
    sound = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (sound == nullptr)
        throw inputError(name + ": cannot write " + (isWave(format.container) ? "a WAVE" : fileTypeName(format.container)) +
                         " file: " + sf_strerror(nullptr));
}

// `sound` stays null in this mode; the other methods tell a stream by streamDescriptor being set.
WaveWriter::WaveWriter(int descriptor, const std::string& name, const WaveFormat& format, std::uint64_t dataBytes)
    : name(name), streamDescriptor(descriptor), streamDataBytes(dataBytes)
{
    // The header of a stream is worked out before the first sample, which
    // only WAVE of the decoded width allows here.
    if (!isWave(format.container))
        throw usageError(name + ": " + fileTypeName(format.container) +
                         " is not written to a stream; write it to a file, or write WAVE to the stream");
    if (format.bitsPerSample == 24)
        throw usageError(name + ": 24-bit output is not written to a stream; write it to a file");
    // Everything that depends on the length is fixed here, which is why finish() insists on
    // exactly dataBytes of samples.
    const WaveLayout layout = waveLayoutFor(name, format, dataBytes);
    trailer = layout.trailer;
    writeToStream(layout.header.data(), layout.header.size());
}

void WaveWriter::setTags(const std::vector<NamedTag>& tags)
{
    if (sound != nullptr)
        writeSndfileTags(sound, tags);
}

// Covers the path where finish() was not reached. A failure to close goes unreported here, so a
// caller that needs to know must call finish().
WaveWriter::~WaveWriter()
{
    if (sound != nullptr)
        sf_close(sound);
}

void WaveWriter::writeToStream(const std::uint8_t* bytes, std::size_t count)
{
    const std::string failure = writeAll(streamDescriptor, bytes, count, "nothing written");
    if (!failure.empty())
        throw inputError(name + ": write failed: " + failure);
}

void WaveWriter::write(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0)
        return;
    if (streamDescriptor >= 0) {
        writeToStream(bytes, count);
        // Counted only after the write succeeded, for the comparison in finish().
        streamWritten += count;
        return;
    }
    if (convert) {
        writeAsInts(bytes, count);
        return;
    }
    // sf_write_raw counts bytes, while sf_write_int in writeAsInts counts single samples across
    // all channels.
    const sf_count_t written = sf_write_raw(sound, bytes, static_cast<sf_count_t>(count));
    if (written != static_cast<sf_count_t>(count))
        throw inputError(name + ": write failed: " + sf_strerror(sound) + "; check the free space");
}

// `count` is in bytes of the decoded width: for a 24-bit file, 4 per sample rather than 3.
void WaveWriter::writeAsInts(const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t sampleBytes = static_cast<std::size_t>(decodedBits / 8);
    const std::size_t samples = count / sampleBytes;
    // Converted a slice at a time, so that a large write needs no copy of
    // its own size; libsndfile takes whole frames per call.
    ints.resize(std::min(samples, intsPerSlice / channels * channels));
    for (std::size_t first = 0; first < samples; first += ints.size()) {
        const std::size_t slice = std::min(ints.size(), samples - first);
        for (std::size_t i = 0; i < slice; ++i)
            ints[i] = topAlignedSample(bytes + (first + i) * sampleBytes, decodedBits, fileBits);
        const sf_count_t written = sf_write_int(sound, ints.data(), static_cast<sf_count_t>(slice));
        if (written != static_cast<sf_count_t>(slice))
            throw inputError(name + ": write failed: " + sf_strerror(sound) + "; check the free space");
    }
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
    // Cleared before closing, so the destructor cannot close the handle a second time if this
    // throws.
    sound = nullptr;
    if (sf_close(closing) != 0)
        throw inputError(name + ": the file header could not be completed; check the free space");
}

BackgroundWaveWriter::BackgroundWaveWriter(WaveWriter& writer, std::size_t bufferBytes)
    : writer(writer)
{
    for (auto& buffer : buffers)
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes);
    // Started last, once the buffers exist: run() uses them, and a failed allocation then leaves
    // no thread to join.
    thread = std::thread([this] { run(); });
}

BackgroundWaveWriter::~BackgroundWaveWriter()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    // A write already under way is finished first. Call finish() beforehand to keep queued buffers
    // from being dropped.
    thread.join();
}

// Call with the mutex held, because the thread sets `failure` under it. The error is kept, so
// later calls throw it again.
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
    // The index moves only in submit(), so calling acquire() twice without a submit gives the same
    // buffer.
    return buffers[next].get();
}

// Does not wait: the preceding acquire() has already made sure that a buffer was free.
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

// Leaves the thread running, so more buffers may be submitted afterwards.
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
        // Tested before the queue, so stopping wins over buffers that still wait.
        if (stopping)
            return;
        // With next 0 and one queued this is (0 - 1 + 2) % 2 = 1; adding bufferCount keeps the
        // index from going negative. A submit() during the write raises both numbers, so the index
        // is taken while the lock is held.
        const int oldest = (next - queued + bufferCount) % bufferCount;
        lock.unlock();
        std::exception_ptr error;
        try {
            writer.write(buffers[oldest].get(), filled[oldest]);
        } catch (...) {
            // An exception leaving the thread function would end the program, so it is carried
            // over to the caller's thread.
            error = std::current_exception();
        }
        lock.lock();
        // Only now does the buffer count as free; lowering the count before the write would let
        // acquire() hand it out while it is still being read.
        --queued;
        failure = error;
        changed.notify_all();
        if (failure)
            return;
    }
}

} // namespace zolfcli
