/*
 * Turns a failed libzolf call into a CliError that the caller gets back rather than has thrown at
 * it. The status picks the kind of error and the helpers rebuild the option as it was typed, while
 * libzolf's last error supplies the wording. Both entry points copy that text into strings first,
 * before any further call into libzolf.
 */
#include "api_errors.h"

namespace zolfcli {

namespace {

// The factor the decoder was asked for, as its refusal names it.
std::int64_t factorAsked(const StreamFacts& stream, const RateRequest& request)
{
    if (request.factor)
        return *request.factor;
    return zolf_factor_for_rate(stream.facts.sample_rate, request.rate.value_or(0));
}

std::string widthRefusal(int streamBits, int requestedBits)
{
    // An 8-bit stream asked for 16 bits reads "--bits 16: an 8-bit stream decodes to 8-bit samples
    // only"; a 24-bit one takes "a".
    const std::string bits = std::to_string(streamBits);
    return "--bits " + std::to_string(requestedBits) + ": " + (streamBits == 8 ? "an " : "a ") + bits +
           "-bit stream decodes to " + bits + "-bit samples only; a choice of 16 or 32 bits applies to 16-bit streams";
}

// The option behind a refused frame size, as the user gave it.
std::string frameSizeOptions(const EncodeSettings& s)
{
    const std::string frames = "--frames " + std::to_string(s.framesPerSuperFrame);
    const std::string samples = "--samples " + std::to_string(s.samplesPerFrame);
    // A 0 was never typed, so only non-zero settings are quoted: 4 and 256 give "--frames 4 x
    // --samples 256", 0 and 256 just "--samples 256".
    if (s.framesPerSuperFrame != 0 && s.samplesPerFrame != 0)
        return frames + " x " + samples;
    if (s.framesPerSuperFrame != 0)
        return frames;
    if (s.samplesPerFrame != 0)
        return samples;
    return "--frames x --samples";
}

// The option a status blames, for a refusal with a complaint; "" for one
// the status does not tell.
std::string optionBlamed(zolf_status status, const EncodeSettings& s)
{
    // An empty result makes encoderRefusal() print the library's whole reason instead of an option
    // followed by the complaint.
    switch (status) {
    case ZOLF_ERROR_FRAME_SIZE: return frameSizeOptions(s);
    case ZOLF_ERROR_BASE_RATE: return "--base-rate " + std::to_string(s.baseRate) + " Hz";
    case ZOLF_ERROR_ENCODE_SETTINGS: return "--lossless";
    default: return {};
    }
}

} // namespace

CliError decoderRefusal(zolf_status status, const StreamFacts& stream, const RateRequest& request,
                        std::optional<int> requestedBits)
{
    const std::string name = displayName(stream.file);
    const std::string reason = afterName(zolf_last_error(), stream.file);
    const std::string complaint = zolf_last_error_complaint();
    switch (status) {
    case ZOLF_ERROR_FACTOR:
        // The complaint is joined straight onto the option's value, so it has to bring its own
        // leading space or punctuation. Without a complaint, or with neither option given, the
        // full reason is used.
        if (!complaint.empty() && request.factor)
            return usageError(name + ": --factor " + std::to_string(*request.factor) + complaint);
        if (!complaint.empty() && request.rate)
            return usageError(name + ": --rate " + std::to_string(*request.rate) + complaint);
        return usageError(name + ": " + reason);
    case ZOLF_ERROR_OUTPUT_BITS:
        return usageError(name + ": " + widthRefusal(stream.facts.bits_per_sample, requestedBits.value_or(0)));
    case ZOLF_ERROR_ZERO_SAMPLE_RATE:
        return inputError(name + ": its sample rate is 0, so no output rate can be derived from it");
    case ZOLF_ERROR_CANNOT_OPEN:
    case ZOLF_ERROR_NOT_ZOLF:
    case ZOLF_ERROR_INVALID_ARGUMENT:
    case ZOLF_ERROR_INTERNAL:
        return inputError(name + ": " + reason);
    default:
        // Why the stream's geometry builds no decoder at that factor.
        return inputError(name + ": cannot decode at factor " + std::to_string(factorAsked(stream, request)) + ": " +
                          zolf_status_string(status));
    }
}

CliError encoderRefusal(zolf_status status, const EncodeSettings& settings, const std::string& inputName)
{
    const std::string reason = zolf_last_error();
    const std::string complaint = zolf_last_error_complaint();
    // A complaint marks a refused setting and so a usage error; an empty one leaves the input to
    // blame.
    if (!complaint.empty()) {
        const std::string option = optionBlamed(status, settings);
        return usageError(option.empty() ? reason : option + complaint);
    }
    return inputError(inputName + ": " + reason);
}

} // namespace zolfcli
