// The encoder's settings from a caller's options: their defaults, their
// checks, and the status of each refusal.
#include "libzolf/encode_plan.h"

#include <string>

#include "libzolf/status_map.h"

// The ranges zolf.h gives are the encoder's own.
static_assert(ZOLF_MAX_QUALITY == ZOLFencoding::maxQuality);
// A limit changed on one side alone stops the build here.
static_assert(ZOLF_MAX_FRAMES_PER_SUPER_FRAME == ZOLFencoding::maxFramesPerSuperFrame);
static_assert(ZOLF_MAX_SAMPLES_PER_FRAME == ZOLFencoding::maxSamplesPerFrame);
static_assert(ZOLF_MAX_DOMAIN_POSITION_DIVISOR == ZOLFencoding::maxDomainPositionDivisor);

namespace zolfapi {

namespace {

using ZOLFencoding::EncodeError;

// The rate must already be known to be positive, since the cast would turn a negative one into a
// large number. The frame count is not part of the format and goes to planStream separately.
ZOLFencoding::AudioFormat audioFormatOf(const zolf_audio_format& format)
{
    ZOLFencoding::AudioFormat audio;
    audio.channels = format.channels;
    audio.sampleRate = static_cast<std::uint32_t>(format.rate);
    audio.sourceBits = format.bits;
    audio.formatName = std::to_string(format.bits) + "-bit samples";
    return audio;
}

// Negative numbers are refused before the conversion.
ZOLFencoding::EncodeSettings settingsOf(const zolf_encode_options& options)
{
    ZOLFencoding::EncodeSettings settings;
    settings.framesPerSuperFrame = static_cast<std::uint32_t>(options.frames_per_super_frame);
    settings.samplesPerFrame = static_cast<std::uint32_t>(options.samples_per_frame);
    settings.domainPositionDivisor = static_cast<std::uint32_t>(options.domain_position_divisor);
    settings.quality = options.quality;
    // Any value other than zero asks for lossless.
    settings.lossless = options.lossless != 0;
    settings.baseRate = static_cast<std::uint32_t>(options.base_rate);
    settings.threads = static_cast<unsigned>(options.threads);
    return settings;
}

// What the caller's numbers have wrong that the encoder's own settings
// cannot even hold; empty when nothing. The encoder checks the ranges of
// the rest.
std::string badArguments(const zolf_audio_format& format, const zolf_encode_options& options)
{
    // The checks run in this order and the first fault found is the one reported.
    if (format.rate <= 0)
        return "the rate must be positive";
    if (format.channels != 1 && format.channels != 2)
        return "the encoder takes 1 or 2 channels, not " + std::to_string(format.channels);
    if (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32)
        return "bits must be 8, 16, 24 or 32, not " + std::to_string(format.bits);
    if (format.frames <= 0)
        return "the frame count must be positive";
    // Pairs each option's public name with its value, so that threads = -2 gives "threads must not
    // be negative, not -2". Zero passes. The quality is absent because it is copied without a
    // change of sign, which leaves its range to the encoder.
    const struct {
        const char* name;
        int value;
    } counts[] = {
        {"base_rate", options.base_rate},
        {"threads", options.threads},
        {"frames_per_super_frame", options.frames_per_super_frame},
        {"samples_per_frame", options.samples_per_frame},
        {"domain_position_divisor", options.domain_position_divisor},
    };
    for (const auto& count : counts)
        if (count.value < 0)
            return std::string(count.name) + " must not be negative, not " + std::to_string(count.value);
    return {};
}

} // namespace

// The kind decides first. Bad input and bad output have one status each, and only bad settings go
// on to the second switch, where the setting picks the status: frameSize gives
// ZOLF_ERROR_FRAME_SIZE.
zolf_status statusOf(const EncodeError& error)
{
    using Setting = EncodeError::Setting;
    switch (error.kind()) {
    case EncodeError::Kind::badInput: return ZOLF_ERROR_ENCODE_INPUT;
    case EncodeError::Kind::badOutput: return ZOLF_ERROR_WRITE;
    case EncodeError::Kind::badSettings: break;
    }
    switch (error.setting()) {
    case Setting::quality:
    case Setting::framesPerSuperFrame:
    case Setting::samplesPerFrame:
    case Setting::domainPositionDivisor: return ZOLF_ERROR_INVALID_ARGUMENT;
    case Setting::frameSize: return ZOLF_ERROR_FRAME_SIZE;
    case Setting::baseRate: return ZOLF_ERROR_BASE_RATE;
    // These have no status of their own and fall through to the general one for settings.
    case Setting::lossless:
    case Setting::none: break;
    }
    return ZOLF_ERROR_ENCODE_SETTINGS;
}

// When the error names a setting, its complaint is recorded along with the message; otherwise
// there is just the message.
zolf_status failWith(const EncodeError& error)
{
    if (error.setting() != EncodeError::Setting::none)
        return failSetting(statusOf(error), error.what(), error.complaint());
    return fail(statusOf(error), error.what());
}

// The plan is filled step by step, and its format, settings and width are set before the layout
// can be refused. Callers may use it only when the result is ZOLF_OK.
zolf_status planEncoding(const zolf_audio_format* format, const zolf_encode_options* options,
                         EncodePlan& plan) noexcept
{
    if (format == nullptr)
        return fail(ZOLF_ERROR_INVALID_ARGUMENT, "no audio format given");
    zolf_encode_options defaults;
    zolf_encode_options_init(&defaults);
    const zolf_encode_options& chosen = options != nullptr ? *options : defaults;
    // The function is noexcept, so an exception that got out would end the program. The work that
    // can throw, such as building strings, therefore runs inside guarded.
    return guarded([&] {
        // Must come before the conversions below, which cast signed numbers to unsigned.
        if (const std::string bad = badArguments(*format, chosen); !bad.empty())
            return fail(ZOLF_ERROR_INVALID_ARGUMENT, bad);
        plan.format = audioFormatOf(*format);
        plan.settings = settingsOf(chosen);
        plan.bits = format->bits;
        try {
            // planStream checks the remaining ranges and throws on a refusal, which becomes a
            // status here.
            plan.layout = ZOLFencoding::planStream(plan.format, static_cast<std::uint64_t>(format->frames),
                                                   plan.settings);
        } catch (const EncodeError& error) {
            return failWith(error);
        }
        return ZOLF_OK;
    });
}

} // namespace zolfapi

extern "C" {

void zolf_encode_options_init(zolf_encode_options* options)
{
    if (options == nullptr)
        return;
    *options = zolf_encode_options{};
    // Quality is the one option whose default differs from the empty initialiser, so it is set
    // afterwards.
    options->quality = ZOLFencoding::maxQuality;
}

// Makes the complete plan and drops it, so the status and the recorded error are those that
// planning with the same arguments gives.
zolf_status zolf_encode_check(const zolf_audio_format* format, const zolf_encode_options* options)
{
    zolfapi::EncodePlan plan;
    return zolfapi::planEncoding(format, options, plan);
}

} // extern "C"
