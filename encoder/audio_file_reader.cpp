#include "encoder/audio_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <sndfile.h>

#include "encoder/encode_error.h"
#include "encoder/sndfile_tags.h"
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

// The frames a WAVE header announces. libsndfile shortens a data chunk that
// runs past the end of the file to what is there, so a cut file shows only
// in the chunk's own size. Sizes of 0 and 0xFFFFFFFF are what writers to a
// pipe leave, announcing nothing.
std::uint64_t headerFrames(SNDFILE* handle, const SF_INFO& info)
{
    const auto frames = static_cast<std::uint64_t>(info.frames);
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const int sampleBytes = fixedSampleBytes(info.format);
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || sampleBytes == 0)
        return frames;
    SF_CHUNK_INFO wanted{};
    std::memcpy(wanted.id, "data", 4);
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(handle, &wanted);
    SF_CHUNK_INFO found{};
    if (chunk == nullptr || sf_get_chunk_size(chunk, &found) != SF_ERR_NO_ERROR)
        return frames;
    if (found.datalen == 0 || found.datalen == UINT32_MAX)
        return frames;
    const std::uint64_t declared = found.datalen / (static_cast<std::uint64_t>(sampleBytes) * static_cast<std::uint64_t>(info.channels));
    return std::max(frames, declared);
}

constexpr std::uint64_t blockFrames = 1 << 16;

} // namespace

struct AudioFileReader::Sound {
    explicit Sound(const std::filesystem::path& file) { handle = sf_open(file.c_str(), SFM_READ, &info); }
    ~Sound()
    {
        if (handle != nullptr)
            sf_close(handle);
    }
    SNDFILE* handle = nullptr;
    SF_INFO info{};
    Reading reading = Reading::integer;
};

AudioFileReader::AudioFileReader(const std::filesystem::path& file) : name(file.string())
{
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored))
        throw EncodeError(EncodeError::Kind::badInput, name + ": no such file");
    // libsndfile reads a ZOLF stream as the plain WAVE its data chunk is,
    // which is only the mid channel at the base rate.
    if (probeStream(file).isZolf != 0)
        throw EncodeError(EncodeError::Kind::badInput,
                          name + ": is already a ZOLF stream, which would be coded from its data chunk alone; "
                                 "decode it first (zolf decode) and encode the decoded file");
    sound = std::make_unique<Sound>(file);
    const SF_INFO& info = sound->info;
    if (sound->handle == nullptr)
        throw EncodeError(EncodeError::Kind::badInput,
                          name + ": not an audio file that can be read (" + sf_strerror(nullptr) + ")");
    if (info.channels <= 0 || info.samplerate <= 0)
        throw EncodeError(EncodeError::Kind::badInput, name + ": no channels or no sample rate");
    if (info.frames <= 0)
        throw EncodeError(EncodeError::Kind::badInput, name + ": holds no samples");

    description.channels = info.channels;
    description.sampleRate = static_cast<std::uint32_t>(info.samplerate);
    const SourceWidth width = widthOf(info.format);
    sound->reading = width.reading;
    description.sourceBits = width.bits;
    description.floatingPoint = width.reading == Reading::floatingPoint;
    description.formatName = containerName(info.format) + ", " +
                             (description.floatingPoint ? std::string("floating point")
                                                        : std::to_string(width.bits) + "-bit");
    description.tags = readSndfileTags(sound->handle);
    frameCount = static_cast<std::uint64_t>(info.frames);
    announced = headerFrames(sound->handle, info);
    if (width.reading != Reading::integer) {
        // Floating-point files read as stored; lossy decodes come normalised
        // to +-1.0.
        sf_command(sound->handle, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
        block.resize(static_cast<std::size_t>(blockFrames) * static_cast<std::size_t>(info.channels));
    }
}

AudioFileReader::~AudioFileReader() = default;

std::uint64_t AudioFileReader::read(std::int32_t* destination, std::uint64_t count)
{
    const auto channels = static_cast<std::size_t>(description.channels);
    std::uint64_t done = 0;
    while (done < count && delivered + done < frameCount) {
        const auto want = static_cast<sf_count_t>(std::min({count - done, frameCount - delivered - done, blockFrames}));
        std::int32_t* out = destination + static_cast<std::size_t>(done) * channels;
        sf_count_t got = 0;
        if (sound->reading == Reading::integer) {
            got = sf_readf_int(sound->handle, out, want);
        } else {
            got = sf_readf_double(sound->handle, block.data(), want);
            for (std::size_t i = 0; i < static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * channels; ++i)
                out[i] = fullScaleSample(block[i], description.sourceBits, clipped);
        }
        if (got <= 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    // A file cut after its header gives no samples and no error: libsndfile
    // takes the end of the file for the end of the audio.
    if (done == 0 && delivered == 0 && count != 0) {
        if (sf_error(sound->handle) == SF_ERR_NO_ERROR)
            throw EncodeError(EncodeError::Kind::badInput,
                              name + ": cut short: its header announces " + std::to_string(frameCount) +
                                  " frames, and the file ends before the first");
        throw EncodeError(EncodeError::Kind::badInput,
                          name + ": its samples cannot be read (" + sf_strerror(sound->handle) + ")");
    }
    delivered += done;
    return done;
}

InputAudio readAudio(const std::filesystem::path& file)
{
    AudioFileReader reader(file);
    InputAudio audio;
    static_cast<AudioFormat&>(audio) = reader.format();
    if (audio.channels > 2)
        return audio; // refused by the caller, which knows why
    audio.announcedFrames = reader.announcedFrames();
    audio.samples.resize(static_cast<std::size_t>(reader.frames() * static_cast<std::uint64_t>(audio.channels)));
    const std::uint64_t done = reader.read(audio.samples.data(), reader.frames());
    audio.samples.resize(static_cast<std::size_t>(done * static_cast<std::uint64_t>(audio.channels)));
    audio.clippedSamples = reader.clippedSamples();
    return audio;
}

} // namespace ZOLFencoding
