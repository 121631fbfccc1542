#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The output rate and width a stream is asked for, checked once: libzolf
// words the refusals for its callers, who name the options their own way.
namespace zolf {

// A request the stream cannot take, in one line.
class OutputRefused : public std::runtime_error {
public:
    explicit OutputRefused(const std::string& message) : std::runtime_error(message) {}
};

// The most an output rate may be: the WAVE header, and libsndfile, carry
// the rate as a signed 32-bit number.
constexpr std::uint64_t highestWaveRate = INT32_MAX;

// Why a request cannot render a stream.
enum class FactorRefusal {
    none,
    zeroBaseRate,        // no rate can be derived from a base rate of 0
    factorNotPowerOfTwo, // a factor below 1, or not a power of two
    rateNotMultiple,     // a rate that is not the base rate times 1, 2, 4 ...
    rateTooHigh,         // an output rate past highestWaveRate
};

struct FactorChoice {
    std::uint32_t factor = 0; // when nothing is refused
    FactorRefusal refusal = FactorRefusal::none;
    // The output rate of the factor chosen, or of the one refused as too
    // high (saturating at UINT64_MAX).
    std::uint64_t outputRate = 0;
};

// The rule every front end renders by: the requested factor, the factor of
// the requested rate (a factor wins when both are given), or else the
// highest of factorsUpToDefaultRate; refused as FactorChoice says.
FactorChoice chooseFactor(std::uint32_t baseRate, std::optional<std::int64_t> factor,
                          std::optional<std::int64_t> rate) noexcept;

// The rates a stream renders at by default, and a hint that more follow:
// "44100, 88200, 176400, ...".
std::string listRates(std::uint32_t baseRate);

// The width of decoded samples: the requested one or defaultOutputBits.
// Only 16-bit streams may ask for 16 or 32; asking another stream for a
// width not its own throws OutputRefused.
// `option` names the width asked for in the message, as the caller calls it.
int chooseOutputBits(int streamBits, std::optional<int> requestedBits, std::string_view option);

} // namespace zolf
