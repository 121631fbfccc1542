#include "encoder/audio_input.h"

#include <sndfile.h>

#include "encoder/encode_error.h"

namespace ZOLFencoding {

namespace {

struct SourceWidth {
    int bits;
    bool floatingPoint;
};

SourceWidth widthOf(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8: return {8, false};
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24: return {24, false};
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return {32, false};
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return {32, true};
    default: return {16, false}; // 16-bit PCM and the encodings libsndfile expands to 16 bits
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

} // namespace

InputAudio readAudio(const std::filesystem::path& file)
{
    const std::string name = file.string();
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored))
        throw EncodeError(EncodeError::Kind::badInput, name + ": no such file");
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
    audio.floatingPoint = width.floatingPoint;
    audio.formatName = containerName(sound.info.format) + ", " +
                       (width.floatingPoint ? std::string("floating point") : std::to_string(width.bits) + "-bit");
    if (audio.channels > 2)
        return audio; // refused by the caller, which knows why

    if (width.floatingPoint) {
        // Full scale +-1.0 maps to the 32-bit range; louder samples clip.
        sf_command(sound.handle, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
        sf_command(sound.handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    const auto frames = static_cast<std::uint64_t>(sound.info.frames);
    audio.samples.resize(static_cast<std::size_t>(frames * static_cast<std::uint64_t>(audio.channels)));
    std::uint64_t done = 0;
    while (done < frames) {
        const sf_count_t want = static_cast<sf_count_t>(std::min<std::uint64_t>(frames - done, 1 << 16));
        const sf_count_t got = sf_readf_int(sound.handle, audio.samples.data() + done * audio.channels, want);
        if (got <= 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    if (done == 0)
        throw EncodeError(EncodeError::Kind::badInput, name + ": its samples cannot be read (" +
                                                           sf_strerror(sound.handle) + ")");
    audio.samples.resize(static_cast<std::size_t>(done * static_cast<std::uint64_t>(audio.channels)));
    return audio;
}

} // namespace ZOLFencoding
