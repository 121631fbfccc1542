#include "audio_file_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

#include <sndfile.h>

#include "cli_error.h"
#include "file_names.h"
#include "sndfile_tags.h"
#include "sound_file_open.h"
#include "zolf_handles.h"

namespace zolfcli {

namespace {

// How samples leave libsndfile: integer reads are exact for PCM; floating
// point and lossy decodes come out as floating point, which the encoder
// scales and rounds (libsndfile's own conversion either normalises to the
// file's peak or truncates).
struct SourceWidth {
    int bits;
    bool doubles;
};

SourceWidth widthOf(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8: return {8, false};
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_DPCM_16: return {16, false};
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24: return {24, false};
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return {32, false};
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return {32, true};
    default: return {16, true}; // companded (u-law, ADPCM...) and lossy (MP3, Vorbis...)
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
    const std::uint64_t declared =
        found.datalen / (static_cast<std::uint64_t>(sampleBytes) * static_cast<std::uint64_t>(info.channels));
    return std::max(frames, declared);
}

// libsndfile reads a ZOLF stream as the plain WAVE its data chunk is,
// which is only the mid channel at the base rate.
bool isZolfStream(const std::filesystem::path& file)
{
    const FileHandle opened(zolf_file_open(utf8Name(file).c_str(), nullptr));
    zolf_file_facts facts{};
    return opened && zolf_file_get_facts(opened.get(), &facts) == 0 && facts.is_zolf != 0;
}

} // namespace

struct AudioFileReader::Sound {
    explicit Sound(const std::filesystem::path& file) { handle = openSoundFile(file, SFM_READ, &info); }
    ~Sound()
    {
        if (handle != nullptr)
            sf_close(handle);
    }
    SNDFILE* handle = nullptr;
    SF_INFO info{};
};

AudioFileReader::AudioFileReader(const std::filesystem::path& file) : name(displayName(file))
{
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored))
        throw inputError(name + ": no such file");
    if (isZolfStream(file))
        throw inputError(name + ": is already a ZOLF stream, which would be coded from its data chunk alone; "
                                "decode it first (zolf decode) and encode the decoded file");
    sound = std::make_unique<Sound>(file);
    const SF_INFO& info = sound->info;
    if (sound->handle == nullptr)
        throw inputError(name + ": not an audio file that can be read (" + sf_strerror(nullptr) + ")");
    if (info.channels <= 0 || info.samplerate <= 0)
        throw inputError(name + ": no channels or no sample rate");
    if (info.frames <= 0)
        throw inputError(name + ": holds no samples");

    description.channels = info.channels;
    description.sampleRate = info.samplerate;
    const SourceWidth width = widthOf(info.format);
    description.bits = width.bits;
    description.readsAsDoubles = width.doubles;
    description.tags = readSndfileTags(sound->handle);
    frameCount = static_cast<std::uint64_t>(info.frames);
    announced = headerFrames(sound->handle, info);
    // Floating-point files read as stored; lossy decodes come normalised to
    // +-1.0.
    if (width.doubles)
        sf_command(sound->handle, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
}

AudioFileReader::~AudioFileReader() = default;

template <typename Sample, typename Read>
std::uint64_t AudioFileReader::readFrames(Sample* destination, std::uint64_t count, const Read& read)
{
    const auto channels = static_cast<std::size_t>(description.channels);
    std::uint64_t done = 0;
    while (done < count && delivered + done < frameCount) {
        const auto want = static_cast<sf_count_t>(std::min(count - done, frameCount - delivered - done));
        const sf_count_t got = read(sound->handle, destination + static_cast<std::size_t>(done) * channels, want);
        if (got <= 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    // A file cut after its header gives no samples and no error: libsndfile
    // takes the end of the file for the end of the audio.
    if (done == 0 && delivered == 0 && count != 0) {
        if (sf_error(sound->handle) == SF_ERR_NO_ERROR)
            throw inputError(name + ": cut short: its header announces " + std::to_string(frameCount) +
                             " frames, and the file ends before the first");
        throw inputError(name + ": its samples cannot be read (" + sf_strerror(sound->handle) + ")");
    }
    delivered += done;
    return done;
}

std::uint64_t AudioFileReader::readInts(std::int32_t* destination, std::uint64_t count)
{
    return readFrames(destination, count, sf_readf_int);
}

std::uint64_t AudioFileReader::readDoubles(double* destination, std::uint64_t count)
{
    return readFrames(destination, count, sf_readf_double);
}

} // namespace zolfcli
