#pragma once

#include <cstdint>
#include <vector>

namespace ZOLFencoding {

// One channel resampled to 1 / factor of its rate with libsoxr at very high
// quality. Output sample i stands for the centre of input samples
// i x factor to i x factor + factor - 1 (soxr's output, moved by a
// band-limited fractional delay): a decoded block's mean is the data
// sample at its start, so at the input rate that sample should be the
// mean of the first factor samples it covers. Returns input.size() /
// factor values.
std::vector<double> downsample(const std::vector<double>& input, std::uint32_t factor);

// `input` read at positions i + fraction (0 <= fraction < 1) through a
// windowed-sinc interpolator; positions past either end repeat the end.
std::vector<double> readBetween(const std::vector<double>& input, double fraction);

} // namespace ZOLFencoding
