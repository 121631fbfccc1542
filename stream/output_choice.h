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

// The upsample factor to decode with: the requested factor, the factor of
// the requested rate, or else the highest of factorsUpToDefaultRate. Throws
// OutputRefused for a factor that is not a power of two, a rate that is not
// a power-of-two multiple of the base rate, an output rate that a WAVE
// header cannot hold, and a base rate of 0.
std::uint32_t chooseUpsampleFactor(std::uint32_t baseRate, std::optional<std::int64_t> factor,
                                   std::optional<std::int64_t> rate, const OutputOptionNames& names);

// The width of decoded samples: the requested one or defaultOutputBits.
// Only 16-bit streams may ask for 16 or 32; asking another stream for a
// width not its own throws OutputRefused.
int chooseOutputBits(int streamBits, std::optional<int> requestedBits, const OutputOptionNames& names);

} // namespace zolf
