/*
 * Turns the header of a RIFF/WAVE file into one JSON object, in one of two shapes: the full decode
 * facts of a ZOLF stream, or the reason a file is not one, with its plain PCM facts where it has
 * them. The entry point probes the path, opens the file itself, parses the header and then picks
 * the shape by the probe's verdict. Both shapes take the open handle as well as the header, since
 * the tags and the check for a cut data chunk need the file. Failures that leave nothing to
 * describe are thrown as Refusal instead of being written into the JSON.
 */
#include "web/binding/stream_probe_json.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "format/chunks.h"
#include "format/output_defaults.h"
#include "format/zolf_words.h"
#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/stream_description.h"
#include "stream/stream_parser.h"
#include "stream/stream_tags.h"
#include "stream/true_length.h"
#include "stream/why_not_decoded.h"
#include "superframe/channels_mixing.h"
#include "web/binding/json_text.h"
#include "web/binding/refusal.h"

namespace zolfweb {

namespace {

// A zero rate gives 0 because the division would yield infinity or NaN, which JSON has no number
// for. 88200 samples at 44100 give 2.0.
double seconds(std::uint64_t samples, std::uint32_t rate)
{
    return rate == 0 ? 0.0 : static_cast<double>(samples) / static_cast<double>(rate);
}

// The width is settled first because the geometry check takes the output bytes per sample as an
// input. The output width is the default one for the stream's own width, so the answer holds for
// that output only.
zolf::OpenFault decoderFault(const StreamHeader& header, std::uint32_t factor)
{
    const int bits = header.bitsPerSample;
    const std::uint32_t outputBytes = zolf::outputBytesPerSample(bits, zolf::defaultOutputBits(bits));
    if (outputBytes == 0)
        return zolf::OpenFault::unsupportedSampleWidth;
    return zolf::checkDecoderGeometry(
        header, zolf::decoderParametersFor(header, factor, static_cast<std::uint32_t>(bits)), outputBytes);
}

JsonObject fmtJson(const StreamDescription& d)
{
    JsonObject fmt;
    fmt.add("formatTag", d.formatTag).add("channels", d.channels).add("sampleRate", d.sampleRate);
    fmt.add("byteRate", d.byteRate).add("blockAlign", d.blockAlign).add("bitsPerSample", d.bitsPerSample);
    return fmt;
}

std::string zolfJson(const std::string& name, const StreamDescription& d, platform::File& file,
                     const StreamHeader& header)
{
    const auto& words = header.zolfWords;
    const zolf::StreamLength played = zolf::streamLength(header);
    const zolf::TrueLength& length = header.trueLength;

    // The two lists are filled in step: rates[i] is the output rate of factors[i].
    std::vector<std::uint64_t> factors;
    std::vector<std::uint64_t> rates;
    const int bits = header.bitsPerSample;
    // For other widths both lists stay empty, which leads to the decoderFault entry below.
    if (bits == 8 || bits == 16 || bits == 32) {
        for (std::uint32_t factor : zolf::factorsUpToDefaultRate(header.sampleRate)) {
            // A refused factor is skipped rather than ending the loop, so the ones after it are
            // still tried.
            if (decoderFault(header, factor) != zolf::OpenFault::none)
                continue;
            factors.push_back(factor);
            // Widening the factor first makes the product 64-bit: 4 times 1,500,000,000 is
            // 6,000,000,000, more than 32 bits hold.
            rates.push_back(std::uint64_t{factor} * header.sampleRate);
        }
    }

    JsonObject wordsJson;
    // Names and words are paired by index, so both arrays must keep the same order.
    for (std::size_t i = 0; i < zolf::zolfWordCount; ++i)
        wordsJson.add(zolf::zolfWordNames[i], d.zolfWords[i]);
    const std::string mixer(ZOLFover::mixerName(
        ZOLFover::mixerKindFor(ZOLFover::mixingSelectorFor(words[zolf::mixingModeWord]), words[zolf::channelCountWord])));

    JsonObject json;
    json.add("file", name).add("isZolf", true).add("fmt", fmtJson(d)).add("zolf", wordsJson).add("mixer", mixer);
    json.add("superFrames", played.superFrames).add("samplesPerSuperFrame", zolf::baseSamplesPerSuperFrame(words));
    json.add("samplesPerChannel", played.playedSamples).add("undecodedSamples", played.undecodedSamples);
    json.add("paddingSamples", played.paddingSamples);
    json.add("durationSeconds", seconds(played.durationFrames, played.durationRate));
    json.add("outputRates", rates).add("upsampleFactors", factors);
    // Zero frames stands for no recorded length. The key is then written as null, while
    // recordedLengthIgnored is left out when it does not apply.
    if (length.frames != 0)
        json.add("recordedLength", JsonObject().add("frames", length.frames).add("rate", length.rate));
    else
        json.addNull("recordedLength");
    if (header.trueLengthIgnored != 0)
        json.add("recordedLengthIgnored", true);
    // Only a stream with no usable factor gets this key, and the reason given is the one found at
    // factor 1.
    if (factors.empty())
        json.add("decoderFault", zolf::describeOpenFault(decoderFault(header, 1)));
    // As zolf info --json gives them: by name, in the file's order.
    JsonObject tags;
    for (const zolf::Tag& tag : zolf::readStreamTags(file, header))
        tags.add(zolf::infoTagName(tag.id), tag.value);
    json.add("tags", tags);
    return json.text();
}

// What the header tells of a plain WAVE file whose PCM fmt chunk comes
// before its data chunk; nothing for any other.
bool hasPlainSamples(const StreamHeader& header)
{
    // The blockAlign test also guards the division in waveJson.
    return header.fmtId == zolf::fmtChunkId && header.formatTag == zolf::pcmFormatTag &&
           header.dataId == zolf::dataChunkId && header.blockAlign != 0;
}

// A cut file's duration is what it holds, not what its data chunk announces.
std::string waveJson(const std::string& name, platform::File& file, const StreamHeader& header)
{
    JsonObject json;
    json.add("file", name).add("isZolf", false).add("notZolfReason", zolf::whyNotZolf(file, header));
    const std::optional<zolf::DataChunkShortfall> cut = zolf::dataChunkShortfall(file, header);
    if (cut) {
        JsonObject shortfall;
        shortfall.add("announcedBytes", cut->announcedBytes).add("heldBytes", cut->heldBytes);
        json.add("cutShort", shortfall);
    }
    if (hasPlainSamples(header)) {
        // With 4-byte frames, a chunk that announces 352800 bytes but holds 20002 counts as 5000
        // frames: the division drops the 2 bytes of an unfinished frame.
        const std::uint64_t bytes = cut ? cut->heldBytes : header.dataSize;
        const std::uint64_t frames = bytes / header.blockAlign;
        JsonObject wave;
        wave.add("container", "WAVE").add("channels", header.channels).add("sampleRate", header.sampleRate);
        wave.add("bitsPerSample", header.bitsPerSample).add("samplesPerChannel", frames);
        wave.add("durationSeconds", seconds(frames, header.sampleRate));
        json.add("wave", wave);
    }
    return json.text();
}

} // namespace

std::string streamFactsJson(const std::filesystem::path& file, const std::string& name)
{
    const StreamDescription description = probeStream(file);
    platform::File handle(file);
    if (!handle.isOpen())
        throw Refusal(named(name, "cannot be opened"));
    const StreamHeader header = parseStreamHeader(handle);
    if (description.isZolf == 1)
        return zolfJson(name, description, handle, header);
    // Tested only once the probe has said no, so waveJson is reached only with both identifiers in
    // place.
    if (header.riffId != zolf::riffChunkId || header.waveId != zolf::waveFormId)
        throw Refusal(named(name, "not a RIFF/WAVE file"));
    return waveJson(name, handle, header);
}

} // namespace zolfweb
