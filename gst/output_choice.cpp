/*
 * Turns a stream's header and a player's request into the upsample factors and sample widths that
 * can be offered, then into a GStreamer audio description for one chosen pair. The factor and
 * width lists are worked out independently, each in order of preference. An impossible request
 * gives an empty factor list and a refusal text, while a pair that can't be described makes the
 * last step return false and leaves the caller's info untouched.
 */
#include "gst/output_choice.h"

#include <algorithm>
#include <limits>

#include "format/output_defaults.h"
#include "format/zolf_words.h"

namespace zolfgst {

namespace {

// Clearing the lowest set bit leaves 0 only for a power of two; 0 itself would pass that test, so
// it is excluded first.
constexpr bool isPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Caps carry the rate as a signed 32-bit number.
constexpr std::uint64_t highestCapsRate = std::numeric_limits<gint>::max();

std::string rateRefusal(std::uint32_t baseRate, std::uint64_t rate)
{
    return "rate " + std::to_string(rate) + " is not the stream's " + std::to_string(baseRate) +
           " Hz times a power of two that fits in caps";
}

} // namespace

std::vector<std::uint32_t> candidateFactors(std::uint32_t baseRate, OutputRequest request, std::string& refusal)
{
    if (baseRate == 0) {
        refusal = "the stream's sample rate is 0";
        return {};
    }
    if (request.factor != 0) {
        // The product is taken in 64 bits because it can pass 32: 44100 times 65536 is 2890137600,
        // above the caps limit, and is refused. A factor takes precedence over a rate when both
        // are given.
        if (!isPowerOfTwo(request.factor) || std::uint64_t{baseRate} * request.factor > highestCapsRate) {
            refusal = "factor " + std::to_string(request.factor) + " is not a power of two that fits in caps";
            return {};
        }
        return {request.factor};
    }
    if (request.rate != 0) {
        const std::uint64_t factor = request.rate / baseRate;
        // At 44100 Hz, a request for 176400 gives factor 4, while 132300 divides evenly but gives
        // 3 and is refused.
        if (request.rate % baseRate != 0 || !isPowerOfTwo(factor) || request.rate > highestCapsRate) {
            refusal = rateRefusal(baseRate, request.rate);
            return {};
        }
        return {static_cast<std::uint32_t>(factor)};
    }
    // The highest first.
    std::vector<std::uint32_t> factors = zolf::factorsUpToDefaultRate(baseRate);
    std::reverse(factors.begin(), factors.end());
    return factors;
}

std::vector<int> candidateWidths(int streamBits)
{
    const int preferred = zolf::defaultOutputBits(streamBits);
    // The inequality keeps 16 from being listed twice.
    if (streamBits == 16 && preferred != 16)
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
bool audioInfoFor(const StreamHeader& header, OutputChoice choice, GstAudioInfo& info)
{
    const std::uint32_t channels = header.zolfWords[zolf::channelCountWord];
    const GstAudioFormat format = formatOf(choice.outputBits);
    const std::uint64_t rate = std::uint64_t{header.sampleRate} * choice.factor;
    // The channel limit matches the positions array below, and checking here makes both later
    // narrowings to gint lossless.
    if (channels == 0 || channels > 64 || format == GST_AUDIO_FORMAT_UNKNOWN || rate == 0 || rate > highestCapsRate)
        return false;
    const gint count = static_cast<gint>(channels);
    GstAudioChannelPosition positions[64];
    const guint64 mask = gst_audio_channel_get_fallback_mask(count);
    const bool positioned = count > 2 && mask != 0 && gst_audio_channel_positions_from_mask(count, mask, positions);
    gst_audio_info_init(&info);
    gst_audio_info_set_format(&info, format, static_cast<gint>(rate), count, positioned ? positions : nullptr);
    return true;
}

} // namespace zolfgst
