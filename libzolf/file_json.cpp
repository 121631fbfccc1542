/*
 * Turns a FileReport into the text of one JSON object. factsJson chooses the shape by
 * facts.is_zolf: zolfJson for a stream, notZolfJson for another kind of file, both built from
 * small helpers that keep no state. Keys come out in the order they are inserted, because Json is
 * the ordered variant, so moving an initializer or an assignment changes the output.
 */
#include "libzolf/file_json.h"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace zolfapi {

namespace {

using Json = nlohmann::ordered_json;

// Bit k stands for factor 2^k: 0x7 gives 1, 2, 4, in ascending order. No bits give an empty list,
// on which zolfJson writes "decoderFault".
std::vector<std::int64_t> factorsOf(std::uint32_t bits)
{
    std::vector<std::int64_t> factors;
    for (int k = 0; k < 32; ++k)
        if ((bits >> k) & 1u)
            factors.push_back(std::int64_t{1} << k);
    return factors;
}

// A rate of 0 gives 0.0, because the division would yield infinity or NaN, which the JSON library
// writes as null.
double secondsOf(std::int64_t frames, int rate)
{
    return rate == 0 ? 0.0 : static_cast<double>(frames) / static_cast<double>(rate);
}

Json fmtJson(const zolf_file_facts& f)
{
    return Json{{"formatTag", f.format_tag}, {"channels", f.channels},       {"sampleRate", f.sample_rate},
                {"byteRate", f.byte_rate},   {"blockAlign", f.block_align}, {"bitsPerSample", f.bits_per_sample}};
}

Json wordsJson(const zolf_file_facts& f)
{
    Json words = Json::object();
    for (int i = 0; i < 8; ++i)
        words[zolf_word_name(i)] = f.words[i];
    return words;
}

// By name, in the file's order; a later tag of a name replaces an earlier.
Json tagsJson(const std::vector<NamedTag>& tags)
{
    // Starting from an object rather than a default value makes a file without tags show {} and
    // not null.
    Json json = Json::object();
    for (const NamedTag& tag : tags)
        json[tag.name] = tag.value;
    return json;
}

Json zolfJson(const FileReport& report, const Json& name)
{
    const zolf_file_facts& f = report.facts;
    const std::vector<std::int64_t> factors = factorsOf(f.factors);
    std::vector<std::int64_t> rates;
    for (const std::int64_t factor : factors)
        rates.push_back(factor * f.sample_rate);
    Json json = {{"file", name},
                 {"isZolf", true},
                 {"fmt", fmtJson(f)},
                 {"zolf", wordsJson(f)},
                 {"mixer", zolf_mixer_name(f.mixer)},
                 {"superFrames", f.super_frames},
                 {"samplesPerSuperFrame", f.base_frames_per_super_frame},
                 {"samplesPerChannel", f.base_frames},
                 {"undecodedSamples", f.undecoded_base_frames},
                 {"paddingSamples", f.padding_base_frames},
                 {"durationSeconds", f.duration_seconds},
                 {"outputRates", rates},
                 {"upsampleFactors", factors}};
    // The key is written even without a recorded length, as null. Both branches must be of type
    // Json for the conditional to compile.
    json["recordedLength"] =
        f.recorded_frames != 0 ? Json{{"frames", f.recorded_frames}, {"rate", f.recorded_rate}} : Json(nullptr);
    json["tags"] = tagsJson(report.tags);
    if (f.recorded_length_ignored != 0)
        json["recordedLengthIgnored"] = true;
    if (factors.empty())
        json["decoderFault"] = zolf_status_string(f.decoder_status);
    return json;
}

// The samples of a PCM WAVE file whose fmt chunk comes before its data
// chunk, as far as the file holds them.
bool hasPlainSamples(const zolf_file_facts& f)
{
    // The block align test also guards the division in notZolfJson.
    return f.has_data_chunk != 0 && f.format_tag == 1 && f.block_align != 0;
}

Json notZolfJson(const FileReport& report, const Json& name)
{
    const zolf_file_facts& f = report.facts;
    Json json = {{"file", name}, {"isZolf", false}, {"notZolfReason", report.notZolfReason}};
    if (f.data_bytes_held < f.data_bytes)
        json["cutShort"] = {{"announcedBytes", f.data_bytes}, {"heldBytes", f.data_bytes_held}};
    if (hasPlainSamples(f)) {
        // Counts the bytes held, not those announced, and drops a partial frame: 300 bytes at 4 a
        // frame are 75 frames.
        const std::int64_t frames = f.data_bytes_held / f.block_align;
        json["wave"] = {{"container", "WAVE"},
                        {"channels", f.channels},
                        {"sampleRate", f.sample_rate},
                        {"bitsPerSample", f.bits_per_sample},
                        {"samplesPerChannel", frames},
                        {"durationSeconds", secondsOf(frames, f.sample_rate)}};
    }
    return json;
}

} // namespace

std::string factsJson(const FileReport& report, const char* name, int indent)
{
    // A Json string cannot be built from a null pointer, hence the test.
    const Json shownName = name != nullptr ? Json(name) : Json(nullptr);
    const Json json = report.facts.is_zolf != 0 ? zolfJson(report, shownName) : notZolfJson(report, shownName);
    // Any negative indent means one line, while 0 still breaks lines. The replace handler is
    // needed because the default one throws on invalid UTF-8.
    return json.dump(indent < 0 ? -1 : indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace zolfapi
