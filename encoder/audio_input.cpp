#include "encoder/audio_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sndfile.h>

#include "encoder/encode_error.h"
#include "stream/stream_description.h"

namespace ZOLFencoding {

namespace {

// How samples leave libsndfile: integer reads are exact for PCM; floating
// point and lossy decodes come out as floating point, which we scale and
// round ourselves (libsndfile's own conversion either normalises to the
// file's peak or truncates).
enum class Reading { integer, floatingPoint, roundedFloat };

struct SourceWidth {
    int bits;
    Reading reading;
};

SourceWidth widthOf(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8: return {8, Reading::integer};
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_DPCM_16: return {16, Reading::integer};
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24: return {24, Reading::integer};
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return {32, Reading::integer};
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return {32, Reading::floatingPoint};
    default: return {16, Reading::roundedFloat}; // companded (u-law, ADPCM...) and lossy (MP3, Vorbis...)
    }
}

// Bytes per sample of the codings whose WAVE data chunk is a plain array of
// samples, so that its size gives the frame count; 0 for the others.
int fixedSampleBytes(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

std::string containerName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr)
        return info.name;
    return "audio";
}

class SoundFile {
public:
    explicit SoundFile(const std::filesystem::path& file) { handle = sf_open(file.c_str(), SFM_READ, &info); }
    ~SoundFile()
    {
        if (handle != nullptr)
            sf_close(handle);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    SNDFILE* handle = nullptr;
    SF_INFO info{};
};

// The frames a WAVE header announces. libsndfile shortens a data chunk that
// runs past the end of the file to what is there, so a cut file shows only
// in the chunk's own size. Sizes of 0 and 0xFFFFFFFF are what writers to a
// pipe leave, announcing nothing.
std::uint64_t announcedFrames(const SoundFile& sound)
{
    const auto frames = static_cast<std::uint64_t>(sound.info.frames);
    const int container = sound.info.format & SF_FORMAT_TYPEMASK;
    const int sampleBytes = fixedSampleBytes(sound.info.format);
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || sampleBytes == 0)
        return frames;
    SF_CHUNK_INFO wanted{};
    std::memcpy(wanted.id, "data", 4);
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(sound.handle, &wanted);
    SF_CHUNK_INFO found{};
    if (chunk == nullptr || sf_get_chunk_size(chunk, &found) != SF_ERR_NO_ERROR)
        return frames;
    if (found.datalen == 0 || found.datalen == UINT32_MAX)
        return frames;
    const std::uint64_t declared = found.datalen / (static_cast<std::uint64_t>(sampleBytes) * sound.info.channels);
    return std::max(frames, declared);
}

// Full scale +-1.0 maps to a `bits`-wide sample, rounded to the nearest and
// placed at the top of 32 bits; louder samples clip and are counted.
std::int32_t fullScaleSample(double value, int bits, std::uint64_t& clipped)
{
    const double scale = std::ldexp(1.0, bits - 1);
    if (std::isnan(value)) {
        ++clipped;
        return 0;
    }
    if (value > 1.0 || value < -1.0)
        ++clipped;
    const double nearest = std::clamp(std::round(value * scale), -scale, scale - 1.0);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(nearest) * (std::int64_t{1} << (32 - bits)));
}

constexpr sf_count_t blockFrames = 1 << 16;

std::uint64_t readIntegers(SoundFile& sound, InputAudio& audio, std::uint64_t frames)
{
    std::uint64_t done = 0;
    while (done < frames) {
        const auto want = static_cast<sf_count_t>(std::min<std::uint64_t>(frames - done, blockFrames));
        const sf_count_t got = sf_readf_int(sound.handle, audio.samples.data() + done * audio.channels, want);
        if (got <= 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

std::uint64_t readRounded(SoundFile& sound, InputAudio& audio, std::uint64_t frames, int bits)
{
    // Floating-point files read as stored; lossy decodes come normalised
    // to +-1.0.
    sf_command(sound.handle, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    std::vector<double> block(static_cast<std::size_t>(blockFrames) * static_cast<std::size_t>(audio.channels));
    std::uint64_t done = 0;
    while (done < frames) {
        const auto want = static_cast<sf_count_t>(std::min<std::uint64_t>(frames - done, blockFrames));
        const sf_count_t got = sf_readf_double(sound.handle, block.data(), want);
        if (got <= 0)
            break;
        const std::size_t count = static_cast<std::size_t>(got) * static_cast<std::size_t>(audio.channels);
        std::int32_t* out = audio.samples.data() + done * audio.channels;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = fullScaleSample(block[i], bits, audio.clippedSamples);
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

} // namespace

InputAudio readAudio(const std::filesystem::path& file)
{
    const std::string name = file.string();
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored))
        throw EncodeError(EncodeError::Kind::badInput, name + ": no such file");
    // libsndfile reads a ZOLF stream as the plain WAVE its data chunk is,
    // which is only the mid channel at the base rate.
    if (probeStream(file).isZolf != 0)
        throw EncodeError(EncodeError::Kind::badInput,
                          name + ": is already a ZOLF stream, which would be coded from its data chunk alone; "
                                 "decode it first (zolf decode) and encode the decoded file");
    SoundFile sound(file);
    if (sound.handle == nullptr)
        throw EncodeError(EncodeError::Kind::badInput,
                          name + ": not an audio file that can be read (" + sf_strerror(nullptr) + ")");
    if (sound.info.channels <= 0 || sound.info.samplerate <= 0)
        throw EncodeError(EncodeError::Kind::badInput, name + ": no channels or no sample rate");
    if (sound.info.frames <= 0)
        throw EncodeError(EncodeError::Kind::badInput, name + ": holds no samples");

    InputAudio audio;
    audio.channels = sound.info.channels;
    audio.sampleRate = static_cast<std::uint32_t>(sound.info.samplerate);
    const SourceWidth width = widthOf(sound.info.format);
    audio.sourceBits = width.bits;
    audio.floatingPoint = width.reading == Reading::floatingPoint;
    audio.formatName = containerName(sound.info.format) + ", " +
                       (audio.floatingPoint ? std::string("floating point") : std::to_string(width.bits) + "-bit");
    if (audio.channels > 2)
        return audio; // refused by the caller, which knows why

    const auto frames = static_cast<std::uint64_t>(sound.info.frames);
    audio.announcedFrames = announcedFrames(sound);
    audio.samples.resize(static_cast<std::size_t>(frames * static_cast<std::uint64_t>(audio.channels)));
    const std::uint64_t done = width.reading == Reading::integer ? readIntegers(sound, audio, frames)
                                                                 : readRounded(sound, audio, frames, width.bits);
    if (done == 0)
        throw EncodeError(EncodeError::Kind::badInput, name + ": its samples cannot be read (" +
                                                           sf_strerror(sound.handle) + ")");
    audio.samples.resize(static_cast<std::size_t>(done * static_cast<std::uint64_t>(audio.channels)));
    return audio;
}

} // namespace ZOLFencoding
