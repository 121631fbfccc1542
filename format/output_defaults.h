#pragma once

#include <cstdint>
#include <vector>

namespace zolf {

// A stream renders at its base rate times 1, 2, 4 ...; unless more is asked
// for, the highest of those rates up to this one (the base rate itself when
// it is higher). Encoders keep every domain inside its frame up to it.
constexpr std::uint32_t highestDefaultOutputRate = 192000;

// Factors 1, 2, 4 ... whose rate base x factor stays at or below
// highestDefaultOutputRate; at least factor 1, even for a base rate above it.
inline std::vector<std::uint32_t> factorsUpToDefaultRate(std::uint32_t baseRate)
{
    std::vector<std::uint32_t> factors{1};
    if (baseRate == 0)
        return factors;
    while (std::uint64_t{baseRate} * factors.back() * 2 <= highestDefaultOutputRate)
        factors.push_back(factors.back() * 2);
    return factors;
}

// The width of output samples unless another is asked for: 16-bit streams
// decode to 32-bit samples, 8- and 32-bit streams keep their own width.
constexpr int defaultOutputBits(int streamBits) { return streamBits == 16 ? 32 : streamBits; }

} // namespace zolf
