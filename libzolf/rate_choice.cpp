// zolf_factor_for_rate, and the factor a decoder's options ask for.
#include "libzolf/rate_choice.h"

#include "libzolf/status_map.h"
#include "stream/output_choice.h"

namespace zolfapi {

namespace {

std::string tooHighLimit() { return std::to_string(zolf::highestWaveRate) + " Hz, the most a WAVE header holds"; }

std::string tooHigh(std::uint64_t outputRate) { return std::to_string(outputRate) + " Hz, past " + tooHighLimit(); }

// Refuses the factor or rate `named`, e.g. "factor 3", for `complaint`.
void refuse(RateChoice& choice, const std::string& named, const std::string& complaint)
{
    choice.status = ZOLF_ERROR_FACTOR;
    // The message has to end in exactly the complaint, because failSetting finds the complaint by
    // matching the end of the text.
    choice.message = named + complaint;
    choice.complaint = complaint;
}

} // namespace

zolf_status RateChoice::fail(const std::string& context) const
{
    // The context goes in front, so the complaint stays at the end. Without a complaint, plain
    // fail leaves none recorded.
    return complaint.empty() ? zolfapi::fail(status, context + message)
                             : failSetting(status, context + message, complaint);
}

RateChoice chooseRate(std::uint32_t baseRate, std::optional<std::int64_t> factor, std::optional<std::int64_t> rate)
{
    const zolf::FactorChoice choice = zolf::chooseFactor(baseRate, factor, rate);
    RateChoice result;
    // Copied for refusals too, so callers must check the status before using the factor.
    result.factor = choice.factor;
    switch (choice.refusal) {
    case zolf::FactorRefusal::none: break;
    case zolf::FactorRefusal::zeroBaseRate:
        result.status = ZOLF_ERROR_ZERO_SAMPLE_RATE;
        result.message = "its sample rate is 0, so no output rate can be derived from it";
        break;
    case zolf::FactorRefusal::factorNotPowerOfTwo:
        // Reading *factor relies on this refusal coming only when a factor was given; the same
        // holds for *rate below.
        refuse(result, "factor " + std::to_string(*factor), " is not a power of two; use 1, 2, 4, 8 ...");
        break;
    case zolf::FactorRefusal::rateNotMultiple:
        refuse(result, "rate " + std::to_string(*rate) + " Hz",
               " is not a power-of-two multiple of the stream's " + std::to_string(baseRate) + " Hz; use " +
                   zolf::listRates(baseRate));
        break;
    case zolf::FactorRefusal::rateTooHigh:
        // Worded by what was asked for. Factor 65536 at 44100 Hz gives 2890137600 Hz, so the
        // message names the factor and the resulting rate, while a requested rate is named just
        // once.
        if (factor)
            refuse(result, "factor " + std::to_string(*factor), " gives " + tooHigh(choice.outputRate));
        else if (rate)
            refuse(result, "rate " + std::to_string(*rate) + " Hz", ", past " + tooHighLimit());
        else {
            // Nothing was asked for, so there is no setting to complain of and `complaint` stays
            // empty.
            result.status = ZOLF_ERROR_FACTOR;
            result.message = "its own rate is " + tooHigh(choice.outputRate);
        }
        break;
    }
    return result;
}

} // namespace zolfapi

extern "C" {

int zolf_factor_for_rate(int base_rate, int64_t rate)
{
    // Checked before the cast to unsigned below, which would turn -44100 into 4294923196.
    if (base_rate <= 0) {
        zolfapi::fail(ZOLF_ERROR_FACTOR,
                      "a base rate of " + std::to_string(base_rate) + " Hz: a stream's rate is positive");
        return 0;
    }
    // Rate 0 asks for the default factor and is passed on as no rate; a negative rate goes
    // through, to be refused by the rule itself.
    const auto requested = rate == 0 ? std::nullopt : std::optional<std::int64_t>(rate);
    try {
        const zolfapi::RateChoice choice = zolfapi::chooseRate(static_cast<std::uint32_t>(base_rate), std::nullopt,
                                                               requested);
        if (choice.status != ZOLF_OK) {
            // Called for the message it records; its status is dropped, since callers see only 0.
            choice.fail();
            return 0;
        }
        return static_cast<int>(choice.factor);
    } catch (...) {
        // Only the message's text can fail, for want of memory.
        zolfapi::fail(ZOLF_ERROR_OUT_OF_MEMORY);
        return 0;
    }
}

} // extern "C"
