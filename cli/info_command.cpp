#include "cli/info_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_error.h"
#include "cli/stream_facts.h"
#include "format/output_defaults.h"
#include "format/zolf_words.h"
#include "stream/true_length.h"

namespace zolfcli {

namespace {

using Json = nlohmann::ordered_json;

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double seconds(std::uint64_t samples, std::uint32_t rate)
{
    return rate == 0 ? 0.0 : static_cast<double>(samples) / static_cast<double>(rate);
}

std::string durationText(std::uint64_t samples, std::uint32_t rate)
{
    if (rate == 0)
        return "unknown (the sample rate is 0)";
    const double s = seconds(samples, rate);
    std::string text = fixed(s, 3) + " s";
    if (s >= 60.0) {
        const auto minutes = static_cast<std::uint64_t>(s / 60.0);
        const double rest = s - 60.0 * static_cast<double>(minutes);
        text += " (" + std::to_string(minutes) + ":" + (rest < 10.0 ? "0" : "") + fixed(rest, 3) + ")";
    }
    return text;
}

std::string joined(const std::vector<std::uint64_t>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + std::to_string(values[i]);
    return text;
}

class Listing {
public:
    explicit Listing(std::ostream& out) : out(out) {}
    void row(const std::string& label, const std::string& value)
    {
        out << "  " << label << std::string(label.size() < width ? width - label.size() : 1, ' ') << value << '\n';
    }

private:
    static constexpr std::size_t width = 23;
    std::ostream& out;
};

struct ZolfSummary {
    std::uint32_t baseRate = 0;
    zolf::StreamLength length;
    std::string mixer;
    std::string mixerNote;
    std::vector<std::uint64_t> rates;
    std::vector<std::uint64_t> factors;
    zolf::OpenFault fault = zolf::OpenFault::none;
};

ZolfSummary summarize(const StreamFacts& facts)
{
    ZolfSummary summary;
    const auto& words = facts.header.zolfWords;
    summary.baseRate = facts.header.sampleRate;
    summary.length = zolf::streamLength(facts.header);
    summary.mixer = mixerName(words);
    if (words[zolf::channelCountWord] < 2 && words[zolf::mixingModeWord] != zolf::noMixing)
        summary.mixerNote = "a stream of fewer than two channels plays unmixed, whatever its mixingMode";
    for (std::uint32_t factor : renderableFactors(facts)) {
        summary.factors.push_back(factor);
        summary.rates.push_back(std::uint64_t{factor} * summary.baseRate);
    }
    if (summary.factors.empty())
        summary.fault = decoderFault(facts, 1, zolf::defaultOutputBits(facts.header.bitsPerSample));
    return summary;
}

Json fmtJson(const StreamFacts& facts)
{
    const StreamDescription& d = facts.description;
    Json fmt = {{"formatTag", d.formatTag},   {"channels", d.channels},         {"sampleRate", d.sampleRate},
                {"byteRate", d.byteRate},     {"blockAlign", d.blockAlign},     {"bitsPerSample", d.bitsPerSample}};
    return fmt;
}

void writeZolfListing(const StreamFacts& facts, const ZolfSummary& summary, std::ostream& out)
{
    const StreamDescription& d = facts.description;
    out << displayName(facts.file) << ": ZOLF stream\n";
    Listing listing(out);
    listing.row("format tag", std::to_string(d.formatTag) + " (PCM)");
    listing.row("channels", std::to_string(d.channels));
    listing.row("sample rate", std::to_string(d.sampleRate) + " Hz");
    listing.row("byte rate", std::to_string(d.byteRate));
    listing.row("block align", std::to_string(d.blockAlign));
    listing.row("bits per sample", std::to_string(d.bitsPerSample));
    for (std::size_t i = 0; i < zolf::zolfWordCount; ++i)
        listing.row(zolf::zolfWordNames[i], std::to_string(d.zolfWords[i]));
    listing.row("mixer", summary.mixer + (summary.mixerNote.empty() ? "" : " (" + summary.mixerNote + ")"));
    listing.row("super-frames",
                std::to_string(facts.superFrameCount) + " of " + std::to_string(facts.samplesPerSuperFrame) +
                    " samples per channel");
    listing.row("duration", durationText(summary.length.durationFrames, summary.length.durationRate) + " at " + std::to_string(summary.baseRate) + " Hz (" +
                                std::to_string(summary.length.playedSamples) + " samples per channel)");
    const zolf::TrueLength& length = facts.header.trueLength;
    if (length.frames != 0)
        listing.row("recorded length", std::to_string(length.frames) + " samples at " + std::to_string(length.rate) +
                                           " Hz; the last " + std::to_string(summary.length.paddingSamples) +
                                           " samples of the last super-frame are padding, not output");
    if (facts.header.trueLengthIgnored != 0)
        listing.row("recorded length", "a length chunk that does not fit the stream, ignored");
    if (summary.length.undecodedSamples != 0)
        listing.row("undecoded tail", std::to_string(summary.length.undecodedSamples) +
                                          " samples after the last whole super-frame");
    for (const zolf::Tag& tag : facts.tags)
        listing.row(zolf::infoTagName(tag.id), tag.value);
    if (summary.factors.empty()) {
        listing.row("output rates", "none");
        listing.row("decoder", "cannot be built: " + std::string(zolf::describeOpenFault(summary.fault)));
    } else {
        listing.row("output rates", joined(summary.rates) + " Hz (factors " + joined(summary.factors) + ")");
    }
}

Json zolfJson(const StreamFacts& facts, const ZolfSummary& summary)
{
    Json words = Json::object();
    for (std::size_t i = 0; i < zolf::zolfWordCount; ++i)
        words[zolf::zolfWordNames[i]] = facts.description.zolfWords[i];
    Json json = {{"file", displayName(facts.file)},
                 {"isZolf", true},
                 {"fmt", fmtJson(facts)},
                 {"zolf", words},
                 {"mixer", summary.mixer},
                 {"superFrames", facts.superFrameCount},
                 {"samplesPerSuperFrame", facts.samplesPerSuperFrame},
                 {"samplesPerChannel", summary.length.playedSamples},
                 {"undecodedSamples", summary.length.undecodedSamples},
                 {"paddingSamples", summary.length.paddingSamples},
                 {"durationSeconds", seconds(summary.length.durationFrames, summary.length.durationRate)},
                 {"outputRates", summary.rates},
                 {"upsampleFactors", summary.factors}};
    const zolf::TrueLength& length = facts.header.trueLength;
    json["recordedLength"] = length.frames != 0 ? Json{{"frames", length.frames}, {"rate", length.rate}} : Json(nullptr);
    Json tags = Json::object();
    for (const zolf::Tag& tag : facts.tags)
        tags[zolf::infoTagName(tag.id)] = tag.value;
    json["tags"] = tags;
    if (facts.header.trueLengthIgnored != 0)
        json["recordedLengthIgnored"] = true;
    if (summary.factors.empty())
        json["decoderFault"] = std::string(zolf::describeOpenFault(summary.fault));
    return json;
}

void writeWaveListing(const StreamFacts& facts, std::ostream& out)
{
    // Files in other containers, a decoded FLAC for one, are named by theirs.
    const bool otherContainer = facts.wave && (facts.wave->container == "FLAC" || facts.wave->container == "AIFF" ||
                                               facts.wave->container == "Wave64");
    const std::string kind = otherContainer   ? facts.wave->container + " file"
                             : facts.cutShort ? std::string("WAVE file cut short")
                                              : std::string("plain WAVE file");
    out << displayName(facts.file) << ": " << kind << ", not a ZOLF stream\n";
    Listing listing(out);
    listing.row("why not ZOLF", facts.notZolfReason);
    if (facts.cutShort)
        listing.row("data chunk", std::to_string(facts.cutShort->announcedBytes) + " bytes announced, " +
                                      std::to_string(facts.cutShort->heldBytes) + " in the file");
    if (!facts.wave)
        return;
    const WaveSummary& w = *facts.wave;
    listing.row("container", w.container);
    listing.row("channels", std::to_string(w.channels));
    listing.row("sample rate", std::to_string(w.sampleRate) + " Hz");
    listing.row("bits per sample", w.bitsPerSample ? std::to_string(w.bitsPerSample) : "not integer PCM");
    listing.row("duration", durationText(static_cast<std::uint64_t>(w.frames), static_cast<std::uint32_t>(w.sampleRate)) +
                                " (" + std::to_string(w.frames) + " samples per channel)");
}

Json waveJson(const StreamFacts& facts)
{
    Json json = {{"file", displayName(facts.file)}, {"isZolf", false}, {"notZolfReason", facts.notZolfReason}};
    if (facts.cutShort)
        json["cutShort"] = {{"announcedBytes", facts.cutShort->announcedBytes},
                            {"heldBytes", facts.cutShort->heldBytes}};
    if (facts.wave) {
        const WaveSummary& w = *facts.wave;
        json["wave"] = {{"container", w.container},
                        {"channels", w.channels},
                        {"sampleRate", w.sampleRate},
                        {"bitsPerSample", w.bitsPerSample},
                        {"samplesPerChannel", w.frames},
                        {"durationSeconds", seconds(static_cast<std::uint64_t>(w.frames),
                                                    static_cast<std::uint32_t>(w.sampleRate))}};
    }
    return json;
}

} // namespace

int runInfo(const std::filesystem::path& file, bool json, std::ostream& out)
{
    const StreamFacts facts = inspectStream(file);
    if (!facts.isZolf) {
        if (json)
            out << waveJson(facts).dump(2) << '\n';
        else
            writeWaveListing(facts, out);
        return exitSuccess;
    }

    const ZolfSummary summary = summarize(facts);
    if (json)
        out << zolfJson(facts, summary).dump(2) << '\n';
    else
        writeZolfListing(facts, summary, out);
    out.flush();
    if (summary.factors.empty())
        throw inputError(displayName(file) + ": the decoder cannot be built: " +
                         std::string(zolf::describeOpenFault(summary.fault)));
    return exitSuccess;
}

} // namespace zolfcli
