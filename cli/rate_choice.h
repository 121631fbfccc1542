#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "format/output_defaults.h"

namespace zolfcli {

using zolf::factorsUpToDefaultRate;

// What the command line asked for; at most one of the two is set.
struct RateRequest {
    std::optional<std::int64_t> factor;
    std::optional<std::int64_t> rate;
};

// The upsample factor to decode with, as zolf::chooseUpsampleFactor chooses
// it: the requested one, or the highest of factorsUpToDefaultRate. Throws a
// usage error for a factor that is not a power of two, a rate that is not a
// power-of-two multiple of the base rate, and an output rate that a WAVE
// header cannot hold. A base rate of 0 is an input error.
std::uint32_t chooseFactor(std::uint32_t baseRate, const RateRequest& request);

// Sample width of the decoded output, as zolf::chooseOutputBits chooses it:
// the requested one or zolf::defaultOutputBits. Only 16-bit streams may ask
// for 16 or 32; asking another stream for a width not its own is a usage
// error.
int chooseOutputBits(int streamBits, std::optional<int> requestedBits);

} // namespace zolfcli
