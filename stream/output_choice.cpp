/*
 * Turns a stream's base rate and width, with whatever the caller asked for, into a factor, an
 * output rate and an output width. The two choices share no state: chooseFactor reports a bad
 * request as a FactorRefusal value, while chooseOutputBits throws OutputRefused with the message
 * already worded. The default factor and listRates both draw on factorsUpToDefaultRate, so the
 * last rate listed is the default one.
 */
#include "stream/output_choice.h"

#include "format/output_defaults.h"

namespace zolf {

namespace {

// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
constexpr bool isPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

} // namespace

std::string listRates(std::uint32_t baseRate)
{
    std::string text;
    for (std::uint32_t factor : factorsUpToDefaultRate(baseRate))
        text += std::to_string(std::uint64_t{baseRate} * factor) + ", ";
    return text + "...";
}

FactorChoice chooseFactor(std::uint32_t baseRate, std::optional<std::int64_t> requestedFactor,
                          std::optional<std::int64_t> requestedRate) noexcept
{
    FactorChoice choice;
    // Has to come first, because the requested rate is divided by baseRate below.
    if (baseRate == 0) {
        choice.refusal = FactorRefusal::zeroBaseRate;
        return choice;
    }
    std::uint64_t factor = factorsUpToDefaultRate(baseRate).back();
    if (requestedFactor) {
        if (*requestedFactor < 1 || !isPowerOfTwo(static_cast<std::uint64_t>(*requestedFactor))) {
            choice.refusal = FactorRefusal::factorNotPowerOfTwo;
            return choice;
        }
        factor = static_cast<std::uint64_t>(*requestedFactor);
    } else if (requestedRate) {
        const std::int64_t rate = *requestedRate;
        // At base 44100 a rate of 176400 gives 4 and passes; 132300 gives 3 and is refused.
        if (rate < 1 || rate % baseRate != 0 || !isPowerOfTwo(static_cast<std::uint64_t>(rate / baseRate))) {
            choice.refusal = FactorRefusal::rateNotMultiple;
            return choice;
        }
        factor = static_cast<std::uint64_t>(rate / baseRate);
    }
    // A factor of 2^62 at 44100 would wrap in 64 bits; saturated, it is refused as too high.
    choice.outputRate = saturatingProduct(factor, baseRate);
    if (choice.outputRate > highestWaveRate) {
        choice.refusal = FactorRefusal::rateTooHigh;
        return choice;
    }
    // Fits 32 bits: baseRate is at least 1, so the factor cannot exceed the accepted rate.
    choice.factor = static_cast<std::uint32_t>(factor);
    return choice;
}

int chooseOutputBits(int streamBits, std::optional<int> requestedBits, std::string_view option)
{
    if (!requestedBits)
        return defaultOutputBits(streamBits);
    if (*requestedBits != 16 && *requestedBits != 32)
        throw OutputRefused(std::string(option) + " " + std::to_string(*requestedBits) +
                            " is not a width the decoder writes; use 16 or 32");
    if (streamBits != 16 && *requestedBits != streamBits)
        throw OutputRefused(std::string(streamBits == 8 ? "an " : "a ") + std::to_string(streamBits) +
                            "-bit stream decodes to " + std::to_string(streamBits) +
                            "-bit samples only; a choice of 16 or 32 bits applies to 16-bit streams");
    return *requestedBits;
}

} // namespace zolf
