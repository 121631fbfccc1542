/*
 * Finds out what an input file is before a command acts on it. libzolf opens the file first; a
 * ZOLF stream then yields its facts and tags, while another file gets libzolf's reason and
 * whatever libsndfile can tell about it. The open handle travels inside the returned StreamFacts,
 * so it lives as long as that value does. Failures become input errors that carry the name shown
 * to the user.
 */
#include "stream_facts.h"

#include <sndfile.h>

#include "cli_error.h"
#include "file_names.h"
#include "input_spool.h"
#include "sound_file_open.h"

namespace zolfcli {

namespace {

// Null for a container outside this list, which readWaveSummary treats like a file libsndfile
// cannot open.
const char* containerName(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: return "WAVE";
    case SF_FORMAT_WAVEX: return "WAVE_FORMAT_EXTENSIBLE";
    case SF_FORMAT_RF64: return "RF64";
    case SF_FORMAT_W64: return "Wave64";
    case SF_FORMAT_AIFF: return "AIFF";
    case SF_FORMAT_FLAC: return "FLAC";
    default: return nullptr;
    }
}

int integerBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
    }
}

std::vector<NamedTag> tagsOf(const zolf_file* file)
{
    std::vector<NamedTag> tags;
    const int count = zolf_file_tag_count(file);
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = zolf_file_tag(file, i, &name);
        if (value != nullptr && name != nullptr)
            tags.emplace_back(name, value);
    }
    return tags;
}

} // namespace

std::string displayName(const std::filesystem::path& file)
{
    // Standard input is read through a spool file, whose own name would mean nothing to the user.
    return isSpooledStandardInput(file) ? "standard input" : utf8Name(file);
}

std::string afterName(const std::string& message, const std::filesystem::path& path)
{
    const std::string prefix = utf8Name(path) + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

std::optional<WaveSummary> readWaveSummary(const std::filesystem::path& file)
{
    // libsndfile needs a zeroed format field when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* sound = openSoundFile(file, SFM_READ, &info);
    if (sound == nullptr)
        return std::nullopt;
    sf_close(sound);
    const char* container = containerName(info.format);
    if (container == nullptr)
        return std::nullopt;
    WaveSummary summary;
    summary.container = container;
    summary.bitsPerSample = integerBits(info.format);
    summary.channels = info.channels;
    summary.sampleRate = info.samplerate;
    summary.frames = info.frames;
    return summary;
}

StreamFacts inspectStream(const std::filesystem::path& file)
{
    StreamFacts stream;
    stream.file = file;
    stream.handle.reset(zolf_file_open(utf8Name(file).c_str(), nullptr));
    // libzolf's message may start with the name it opened, so that name is cut off before the
    // display name goes in front.
    if (!stream.handle)
        throw inputError(displayName(file) + ": " + afterName(zolf_last_error(), file));
    zolf_file_get_facts(stream.handle.get(), &stream.facts);
    if (stream.isZolf()) {
        stream.tags = tagsOf(stream.handle.get());
        return stream;
    }
    stream.notZolfReason = zolf_file_not_zolf_reason(stream.handle.get());
    stream.wave = readWaveSummary(file);
    // An AIFF or FLAC file passes because libsndfile reads it; a RIFF/WAVE file passes with `wave`
    // empty when libsndfile does not.
    if (stream.facts.is_riff_wave == 0 && !stream.wave)
        throw inputError(displayName(file) + ": not a RIFF/WAVE file");
    return stream;
}

StreamFacts inspectZolfStream(const std::filesystem::path& file)
{
    StreamFacts stream = inspectStream(file);
    // The hint about plain WAVE files is left out for a file whose data is cut short.
    if (!stream.isZolf())
        throw inputError(displayName(file) + ": not a ZOLF stream (" + stream.notZolfReason + ")" +
                         (stream.cutShort() ? "" : "; a plain WAVE file plays as it is"));
    return stream;
}

} // namespace zolfcli
