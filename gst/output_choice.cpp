#include "output_choice.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zolfgst {

namespace {

// Caps carry the rate as a signed 32-bit number.
constexpr std::uint64_t highestCapsRate = std::numeric_limits<gint>::max();

// The factor the properties fix, by the rule libzolf opens decoders by; 0,
// with the reason in `refusal`, when it renders at none. A factor is asked
// for as the rate it renders at, so that it meets the same bound, the
// highest rate caps (and a WAVE header) carry; whether the stream renders
// at it is the library's to say when it is opened.
guint requestedFactor(const zolf_stream_info& stream, OutputRequest request, std::string& refusal)
{
    if (request.factor != 0) {
        const int factor = zolf_factor_for_rate(stream.base_rate, std::int64_t{stream.base_rate} * request.factor);
        if (factor == 0)
            refusal = "factor " + std::to_string(request.factor) + " is not a power of two that fits in caps";
        return static_cast<guint>(factor);
    }
    const int factor = zolf_factor_for_rate(stream.base_rate, request.rate);
    if (factor == 0)
        refusal = zolf_last_error();
    return static_cast<guint>(factor);
}

} // namespace

std::vector<guint> candidateFactors(const zolf_stream_info& stream, OutputRequest request, std::string& refusal)
{
    if (request.factor != 0 || request.rate != 0) {
        const guint factor = requestedFactor(stream, request, refusal);
        return factor != 0 ? std::vector<guint>{factor} : std::vector<guint>{};
    }
    std::vector<guint> factors;
    for (guint factor = stream.max_factor > 1 ? static_cast<guint>(stream.max_factor) : 1; factor >= 1; factor /= 2)
        factors.push_back(factor);
    return factors;
}

std::vector<int> candidateWidths(const zolf_stream_info& stream)
{
    const int preferred = stream.output_bits;
    if (stream.stream_bits == 16 && preferred != 16)
        return {preferred, 16};
    return {preferred};
}

namespace {

GstAudioFormat formatOf(int outputBits)
{
    switch (outputBits) {
    case 8: return GST_AUDIO_FORMAT_U8;
    case 16: return GST_AUDIO_FORMAT_S16LE;
    case 32: return GST_AUDIO_FORMAT_S32LE;
    default: return GST_AUDIO_FORMAT_UNKNOWN;
    }
}

} // namespace

// One and two channels get mono and stereo; more get GStreamer's usual
// layout for their count, and past eight they are left unpositioned.
bool audioInfoFor(const zolf_stream_info& stream, OutputChoice choice, GstAudioInfo& info)
{
    const int channels = stream.channels;
    const GstAudioFormat format = formatOf(choice.outputBits);
    const std::uint64_t rate = static_cast<std::uint64_t>(stream.base_rate > 0 ? stream.base_rate : 0) * choice.factor;
    if (channels <= 0 || channels > 64 || format == GST_AUDIO_FORMAT_UNKNOWN || rate == 0 || rate > highestCapsRate)
        return false;
    GstAudioChannelPosition positions[64];
    const guint64 mask = gst_audio_channel_get_fallback_mask(channels);
    const bool positioned =
        channels > 2 && mask != 0 && gst_audio_channel_positions_from_mask(channels, mask, positions);
    gst_audio_info_init(&info);
    gst_audio_info_set_format(&info, format, static_cast<gint>(rate), channels, positioned ? positions : nullptr);
    return true;
}

std::vector<OutputCandidate> candidateOutputs(const zolf_stream_info& stream, const std::vector<guint>& factors)
{
    std::vector<OutputCandidate> candidates;
    for (const guint factor : factors) {
        for (const int bits : candidateWidths(stream)) {
            OutputCandidate candidate{{factor, bits}, {}};
            if (audioInfoFor(stream, candidate.choice, candidate.info))
                candidates.push_back(candidate);
        }
    }
    return candidates;
}

GstCaps* capsOf(const std::vector<OutputCandidate>& candidates)
{
    GstCaps* caps = gst_caps_new_empty();
    for (const OutputCandidate& candidate : candidates)
        gst_caps_append(caps, gst_audio_info_to_caps(&candidate.info));
    return caps;
}

std::string ratesOf(const std::vector<OutputCandidate>& candidates)
{
    std::vector<gint> rates;
    for (const OutputCandidate& candidate : candidates) {
        if (std::find(rates.begin(), rates.end(), candidate.info.rate) == rates.end())
            rates.push_back(candidate.info.rate);
    }
    std::string text;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        if (i > 0)
            text += i + 1 == rates.size() ? " or " : ", ";
        text += std::to_string(rates[i]);
    }
    return text + " Hz";
}

} // namespace zolfgst
