#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The output rate and width a front end asks a stream for, checked once
// for every front end.
namespace zolf {

// How a front end names its options in messages: "--factor" on the command
// line, "factor" in the script API.
struct OutputOptionNames {
    std::string_view factor;
    std::string_view rate;
    std::string_view bits;
};

// A request the stream cannot take, in one line; streamAtFault() when the
// stream, not the request, is wrong (a base rate of 0).
class OutputRefused : public std::runtime_error {
public:
    explicit OutputRefused(const std::string& message, bool streamAtFault = false)
        : std::runtime_error(message), stream(streamAtFault)
    {
    }
    bool streamAtFault() const { return stream; }

private:
    bool stream;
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

// The upsample factor to decode with, by chooseFactor. Throws OutputRefused
// for a factor that is not a power of two, a rate that is not a
// power-of-two multiple of the base rate, an output rate that a WAVE header
// cannot hold, and a base rate of 0.
std::uint32_t chooseUpsampleFactor(std::uint32_t baseRate, std::optional<std::int64_t> factor,
                                   std::optional<std::int64_t> rate, const OutputOptionNames& names);

// The width of decoded samples: the requested one or defaultOutputBits.
// Only 16-bit streams may ask for 16 or 32; asking another stream for a
// width not its own throws OutputRefused.
int chooseOutputBits(int streamBits, std::optional<int> requestedBits, const OutputOptionNames& names);

} // namespace zolf
