#include "cli/stream_facts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <sndfile.h>

#include "cli/cli_error.h"
#include "cli/input_spool.h"
#include "cli/rate_choice.h"
#include "format/output_defaults.h"
#include "platform/file.h"
#include "stream/stream_parser.h"
#include "stream/stream_tags.h"
#include "stream/why_not_decoded.h"
#include "superframe/channels_mixing.h"

namespace zolfcli {

namespace {

// Names the reason a file cannot be read at all, or returns nothing.
std::optional<std::string> whyUnreadable(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return "no such file";
    if (std::filesystem::is_directory(status))
        return "is a directory, not a file";
    std::FILE* handle = std::fopen(file.c_str(), "rb");
    if (handle == nullptr)
        return std::string("cannot be read: ") + std::strerror(errno);
    std::fclose(handle);
    return std::nullopt;
}

std::optional<WaveSummary> readWaveSummary(const std::filesystem::path& file)
{
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr)
        return std::nullopt;
    sf_close(sound);

    WaveSummary summary;
    switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: summary.container = "WAVE"; break;
    case SF_FORMAT_WAVEX: summary.container = "WAVE_FORMAT_EXTENSIBLE"; break;
    case SF_FORMAT_RF64: summary.container = "RF64"; break;
    case SF_FORMAT_W64: summary.container = "Wave64"; break;
    case SF_FORMAT_AIFF: summary.container = "AIFF"; break;
    case SF_FORMAT_FLAC: summary.container = "FLAC"; break;
    default: return std::nullopt;
    }
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8: summary.bitsPerSample = 8; break;
    case SF_FORMAT_PCM_16: summary.bitsPerSample = 16; break;
    case SF_FORMAT_PCM_24: summary.bitsPerSample = 24; break;
    case SF_FORMAT_PCM_32: summary.bitsPerSample = 32; break;
    default: summary.bitsPerSample = 0; break;
    }
    summary.channels = info.channels;
    summary.sampleRate = info.samplerate;
    summary.frames = info.frames;
    return summary;
}

} // namespace

std::string displayName(const std::filesystem::path& file)
{
    return isSpooledStandardInput(file) ? "standard input" : file.string();
}

StreamFacts inspectStream(const std::filesystem::path& file)
{
    if (const auto reason = whyUnreadable(file))
        throw inputError(displayName(file) + ": " + *reason);

    StreamFacts facts;
    facts.file = file;
    facts.description = probeStream(file);
    facts.isZolf = facts.description.isZolf == 1;

    platform::File handle(file);
    if (!handle.isOpen())
        throw inputError(displayName(file) + ": cannot be opened");
    facts.header = parseStreamHeader(handle);

    if (facts.isZolf) {
        const StreamHeader& h = facts.header;
        facts.dataFrames = zolf::dataFrames(h.dataSize, h.blockAlign);
        facts.samplesPerSuperFrame = zolf::baseSamplesPerSuperFrame(h.zolfWords);
        facts.superFrameCount = zolf::wholeSuperFrames(facts.dataFrames, h.zolfWords);
        facts.tags = zolf::readStreamTags(handle, h);
        return facts;
    }

    const bool riffWave = facts.header.riffId == zolf::riffChunkId && facts.header.waveId == zolf::waveFormId;
    facts.wave = readWaveSummary(file);
    if (!riffWave && !facts.wave)
        throw inputError(displayName(file) + ": not a RIFF/WAVE file");
    facts.notZolfReason = zolf::whyNotZolf(handle, facts.header);
    facts.cutShort = zolf::dataChunkShortfall(handle, facts.header);
    return facts;
}

StreamFacts inspectZolfStream(const std::filesystem::path& file)
{
    StreamFacts facts = inspectStream(file);
    if (!facts.isZolf)
        throw inputError(displayName(file) + ": " + zolf::notZolfStreamMessage(facts.notZolfReason, facts.cutShort.has_value()));
    return facts;
}

std::string mixerName(const zolf::ZolfWords& words)
{
    return std::string(ZOLFover::mixerName(ZOLFover::mixerKindFor(
        ZOLFover::mixingSelectorFor(words[zolf::mixingModeWord]), words[zolf::channelCountWord])));
}

namespace {

ZOLFover::DecoderParameters decoderParameters(const StreamFacts& facts, std::uint32_t upsampleFactor)
{
    return zolf::decoderParametersFor(facts.header, upsampleFactor,
                                      static_cast<std::uint32_t>(facts.header.bitsPerSample));
}

} // namespace

zolf::OpenFault decoderFault(const StreamFacts& facts, std::uint32_t upsampleFactor, int outputBits)
{
    const std::uint32_t outputBytes = zolf::outputBytesPerSample(facts.header.bitsPerSample, outputBits);
    if (outputBytes == 0)
        return zolf::OpenFault::unsupportedSampleWidth;
    return zolf::checkDecoderGeometry(facts.header, decoderParameters(facts, upsampleFactor), outputBytes);
}

std::vector<std::uint32_t> renderableFactors(const StreamFacts& facts)
{
    std::vector<std::uint32_t> factors;
    const int bits = facts.header.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 32)
        return factors;
    for (std::uint32_t factor : factorsUpToDefaultRate(facts.header.sampleRate))
        if (decoderFault(facts, factor, zolf::defaultOutputBits(bits)) == zolf::OpenFault::none)
            factors.push_back(factor);
    return factors;
}

} // namespace zolfcli
