/*
 * Describes one file, as an aligned text listing or as a JSON object. runInfo() has
 * inspectStream() gather the facts once, and the writers only format them: one listing for ZOLF
 * streams, another for all other files, and fileJson() for both kinds. The description is written
 * out before a ZOLF stream that cannot be decoded is refused, so the facts are shown along with
 * the error.
 */
#include "info_command.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_error.h"
#include "stream_facts.h"

namespace zolfcli {

namespace {

using Json = nlohmann::ordered_json;

// snprintf cuts a text longer than 63 characters rather than overrun the buffer. The largest
// 64-bit frame count at a rate of 1 takes 23 characters with three decimals.
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A rate of 0 gives 0 instead of a division by zero, whose infinity or NaN has no JSON form. The
// listing tells that case apart in durationText().
double seconds(std::int64_t frames, int rate)
{
    return rate == 0 ? 0.0 : static_cast<double>(frames) / static_cast<double>(rate);
}

// "12.345 s", with minutes and seconds from a minute on.
std::string durationText(double s)
{
    std::string text = fixed(s, 3) + " s";
    if (s >= 60.0) {
        const auto minutes = static_cast<std::uint64_t>(s / 60.0);
        const double rest = s - 60.0 * static_cast<double>(minutes);
        // The seconds are padded to two digits before the point: 65.25 gives "65.250 s
        // (1:05.250)".
        text += " (" + std::to_string(minutes) + ":" + (rest < 10.0 ? "0" : "") + fixed(rest, 3) + ")";
    }
    return text;
}

// The rate is tested here because seconds() would turn an unknown length into "0.000 s".
std::string durationText(std::int64_t frames, int rate)
{
    return rate == 0 ? "unknown (the sample rate is 0)" : durationText(seconds(frames, rate));
}

std::string joined(const std::vector<std::int64_t>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + std::to_string(values[i]);
    return text;
}

// Keeps a reference to the stream, which must outlive the listing.
class Listing {
public:
    explicit Listing(std::ostream& out) : out(out) {}
    void row(const std::string& label, const std::string& value)
    {
        // Pads the label so that values line up: "channels" has 8 characters and gets 15 spaces.
        // Tag names come from the file and may be longer than the column; they get one space,
        // since the unsigned subtraction would wrap around to a huge count.
        out << "  " << label << std::string(label.size() < width ? width - label.size() : 1, ' ') << value << '\n';
    }

private:
    static constexpr std::size_t width = 23;
    std::ostream& out;
};

// The factors the facts' bit set holds: bit k for factor 2^k.
std::vector<std::int64_t> factorsOf(std::uint32_t bits)
{
    // Factors come out in ascending order: bits 0b1011 give 1, 2 and 8. No bits give an empty
    // list, which the listing reports as a stream without a decoder.
    std::vector<std::int64_t> factors;
    for (int k = 0; k < 32; ++k)
        if ((bits >> k) & 1u)
            factors.push_back(std::int64_t{1} << k);
    return factors;
}

void writeZolfListing(const StreamFacts& stream, std::ostream& out)
{
    const zolf_file_facts& f = stream.facts;
    out << displayName(stream.file) << ": ZOLF stream\n";
    Listing listing(out);
    listing.row("format tag", std::to_string(f.format_tag) + " (PCM)");
    listing.row("channels", std::to_string(f.channels));
    listing.row("sample rate", std::to_string(f.sample_rate) + " Hz");
    listing.row("byte rate", std::to_string(f.byte_rate));
    listing.row("block align", std::to_string(f.block_align));
    listing.row("bits per sample", std::to_string(f.bits_per_sample));
    for (int i = 0; i < 8; ++i)
        listing.row(zolf_word_name(i), std::to_string(f.words[i]));
    listing.row("mixer", std::string(zolf_mixer_name(f.mixer)) +
                             (f.mixing_ignored ? " (a stream of fewer than two channels plays unmixed, whatever its "
                                                 "mixingMode)"
                                               : ""));
    listing.row("super-frames", std::to_string(f.super_frames) + " of " + std::to_string(f.base_frames_per_super_frame) +
                                    " samples per channel");
    // The duration is counted at the data chunk's rate, or at the recorded
    // length's, which is 2^k times it: both are 0 or neither.
    const std::string duration =
        f.sample_rate == 0 ? "unknown (the sample rate is 0)" : durationText(f.duration_seconds);
    listing.row("duration", duration + " at " + std::to_string(f.sample_rate) + " Hz (" +
                                std::to_string(f.base_frames) + " samples per channel)");
    if (f.recorded_frames != 0)
        listing.row("recorded length", std::to_string(f.recorded_frames) + " samples at " +
                                           std::to_string(f.recorded_rate) + " Hz; the last " +
                                           std::to_string(f.padding_base_frames) +
                                           " samples of the last super-frame are padding, not output");
    if (f.recorded_length_ignored != 0)
        listing.row("recorded length", "a length chunk that does not fit the stream, ignored");
    if (f.undecoded_base_frames != 0)
        listing.row("undecoded tail",
                    std::to_string(f.undecoded_base_frames) + " samples after the last whole super-frame");
    for (const NamedTag& tag : stream.tags)
        listing.row(tag.first, tag.second);
    const std::vector<std::int64_t> factors = factorsOf(f.factors);
    // Only reported here; runInfo() tests the same bit set after the listing and turns it into the
    // error.
    if (factors.empty()) {
        listing.row("output rates", "none");
        listing.row("decoder", std::string("cannot be built: ") + zolf_status_string(f.decoder_status));
        return;
    }
    std::vector<std::int64_t> rates;
    // The factor is 64 bits wide, so the product is too: 2^31 times 44100 would not fit in 32
    // bits. For 44100 Hz and factors 1, 2 and 4 the row reads "44100, 88200, 176400 Hz (factors 1,
    // 2, 4)".
    for (const std::int64_t factor : factors)
        rates.push_back(factor * f.sample_rate);
    listing.row("output rates", joined(rates) + " Hz (factors " + joined(factors) + ")");
}

void writeWaveListing(const StreamFacts& stream, std::ostream& out)
{
    // Files in other containers, a decoded FLAC for one, are named by theirs.
    const bool otherContainer = stream.wave && (stream.wave->container == "FLAC" || stream.wave->container == "AIFF" ||
                                                stream.wave->container == "Wave64");
    // The container's name wins over a cut-short data chunk, which still gets its own row below.
    const std::string kind = otherContainer     ? stream.wave->container + " file"
                             : stream.cutShort() ? std::string("WAVE file cut short")
                                                 : std::string("plain WAVE file");
    out << displayName(stream.file) << ": " << kind << ", not a ZOLF stream\n";
    Listing listing(out);
    listing.row("why not ZOLF", stream.notZolfReason);
    if (stream.cutShort())
        listing.row("data chunk", std::to_string(stream.facts.data_bytes) + " bytes announced, " +
                                      std::to_string(stream.facts.data_bytes_held) + " in the file");
    // Without a summary there is nothing more to list, and the reason above stands alone.
    if (!stream.wave)
        return;
    const WaveSummary& w = *stream.wave;
    listing.row("container", w.container);
    listing.row("channels", std::to_string(w.channels));
    listing.row("sample rate", std::to_string(w.sampleRate) + " Hz");
    listing.row("bits per sample", w.bitsPerSample ? std::to_string(w.bitsPerSample) : "not integer PCM");
    listing.row("duration",
                durationText(w.frames, w.sampleRate) + " (" + std::to_string(w.frames) + " samples per channel)");
}

// libzolf's JSON of the file; for one that is not a ZOLF stream, what
// libsndfile reads of it in place of its "wave", as the listing tells it.
std::string fileJson(const StreamFacts& stream)
{
    const char* text = zolf_file_json(stream.handle.get(), displayName(stream.file).c_str(), 2);
    // A null result is passed on as an allocation failure, which runCommandLine() reports as out
    // of memory.
    if (text == nullptr)
        throw std::bad_alloc();
    if (stream.isZolf())
        return text;
    // The ordered JSON type keeps libzolf's order of keys. The new "wave" object goes to the end,
    // and the key is absent altogether when there is no summary.
    Json json = Json::parse(text);
    json.erase("wave");
    if (stream.wave) {
        const WaveSummary& w = *stream.wave;
        json["wave"] = {{"container", w.container},
                        {"channels", w.channels},
                        {"sampleRate", w.sampleRate},
                        {"bitsPerSample", w.bitsPerSample},
                        {"samplesPerChannel", w.frames},
                        {"durationSeconds", seconds(w.frames, w.sampleRate)}};
    }
    return json.dump(2);
}

} // namespace

int runInfo(const std::filesystem::path& file, bool json, std::ostream& out)
{
    const StreamFacts stream = inspectStream(file);
    if (json)
        out << fileJson(stream) << '\n';
    else if (stream.isZolf())
        writeZolfListing(stream, out);
    else
        writeWaveListing(stream, out);
    if (!stream.isZolf())
        return exitSuccess;
    // Flushed before the throw, so that the description precedes the error message when both
    // streams go to the same terminal.
    out.flush();
    if (stream.facts.factors == 0)
        throw inputError(displayName(file) + ": the decoder cannot be built: " +
                         zolf_status_string(stream.facts.decoder_status));
    return exitSuccess;
}

} // namespace zolfcli
