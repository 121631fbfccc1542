#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zolfcli {

// The highest output rate chosen unless the user asks for more.
constexpr std::uint32_t highestDefaultRate = 192000;

constexpr bool isPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Factors 1, 2, 4 ... whose rate base x factor stays at or below
// highestDefaultRate; at least factor 1, even for a base rate above it.
std::vector<std::uint32_t> factorsUpToDefaultRate(std::uint32_t baseRate);

// What the command line asked for; at most one of the two is set.
struct RateRequest {
    std::optional<std::int64_t> factor;
    std::optional<std::int64_t> rate;
};

// The upsample factor to decode with: the requested one, or the highest of
// factorsUpToDefaultRate. Throws a usage error for a factor that is not a
// power of two, a rate that is not a power-of-two multiple of the base rate,
// and an output rate that a WAVE header cannot hold. A base rate of 0 is an
// input error.
std::uint32_t chooseFactor(std::uint32_t baseRate, const RateRequest& request);

// Sample width of the decoded output. 16-bit streams decode to 32 bits
// unless 16 is asked for; 8- and 32-bit streams keep their own width, and
// asking them for another is a usage error.
int chooseOutputBits(int streamBits, std::optional<int> requestedBits);

} // namespace zolfcli
