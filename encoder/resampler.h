#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace ZOLFencoding {

// One channel resampled to 1 / factor of its rate with libsoxr at very high
// quality, fed and drained a block at a time. Output sample i stands for
// the centre of input samples i x factor to i x factor + factor - 1 (soxr's
// output, moved by a band-limited fractional delay): a decoded block's mean
// is the data sample at its start, so at the input rate that sample should
// be the mean of the first factor samples it covers.
//
// The output is `outputLength` values, the same whatever blocks the input
// comes in: soxr's own output does not depend on them, and the delay reads
// soxr's output with the ends repeated past either end.
class Downsampler {
public:
    Downsampler(std::uint32_t factor, std::uint64_t outputLength);
    ~Downsampler();
    Downsampler(const Downsampler&) = delete;
    Downsampler& operator=(const Downsampler&) = delete;

    // Input at the full rate.
    void push(const double* input, std::size_t count);
    // No more input.
    void finish();
    // Moves up to `count` finished output values to `destination`, in order.
    std::size_t pull(double* destination, std::size_t count);

private:
    void drain(const double* input, std::size_t count);
    void keep(const double* output, std::size_t count);
    bool ready(std::uint64_t index) const;
    double delayed(std::uint64_t index) const;

    struct Resampler;
    std::unique_ptr<Resampler> soxr;
    std::uint64_t outputLength;
    std::vector<double> taps;
    std::deque<double> raw;         // soxr's output from rawStart on
    std::uint64_t rawStart = 0;
    std::uint64_t rawEnd = 0;       // soxr output values kept so far
    std::uint64_t emitted = 0;      // values pulled so far
    bool finished = false;
};

// The whole of `input` through a Downsampler: input.size() / factor values.
std::vector<double> downsample(const std::vector<double>& input, std::uint32_t factor);

} // namespace ZOLFencoding
