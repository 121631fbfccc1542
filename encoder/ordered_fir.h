#pragma once

#include <cstddef>

namespace ZOLFencoding {

// output[i] = taps[0] x input[i] + taps[1] x input[i + 1] + ... +
// taps[span - 1] x input[i + span - 1], for i below `count`: input holds
// count + span - 1 values. Each output is summed from 0 and tap 0 on, in
// the order a single sum would take, so the values are those of that sum
// bit for bit; many outputs are summed at once, in vectors, because one
// sum alone waits on every one of its additions.
void orderedFir(const double* taps, std::size_t span, const double* input, std::size_t count, double* output);

} // namespace ZOLFencoding
