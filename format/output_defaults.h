#pragma once

#include <cstdint>

namespace zolf {

// A stream renders at its base rate times 1, 2, 4 ...; unless more is asked
// for, the highest of those rates up to this one (the base rate itself when
// it is higher). Encoders keep every domain inside its frame up to it.
constexpr std::uint32_t highestDefaultOutputRate = 192000;

// The width of output samples unless another is asked for: 16-bit streams
// decode to 32-bit samples, 8- and 32-bit streams keep their own width.
constexpr int defaultOutputBits(int streamBits) { return streamBits == 16 ? 32 : streamBits; }

} // namespace zolf
