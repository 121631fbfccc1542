#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZOLFencoding {

// One channel resampled with libsoxr at very high quality, fed and drained
// a block at a time: output value i is soxr's output read at
// i x step + shift + fraction (between its samples by a windowed-sinc
// interpolator), its ends repeated past either end. The values do not
// depend on the blocks the input comes in: soxr's own output does not.
class ResampledStream {
public:
    // inputRate / outputRate is the ratio of the rates; outputLength values
    // are given in all.
    ResampledStream(double inputRate, double outputRate, std::uint64_t outputLength, std::uint32_t step,
                    std::int64_t shift, double fraction);
    ~ResampledStream();
    ResampledStream(const ResampledStream&) = delete;
    ResampledStream& operator=(const ResampledStream&) = delete;

    // Input at the input rate.
    void push(const double* input, std::size_t count);
    // No more input.
    void finish();
    // Moves up to `count` finished output values to `destination`, in order.
    std::size_t pull(double* destination, std::size_t count);

private:
    void drain(const double* input, std::size_t count);
    void keep(const double* output, std::size_t count);
    std::int64_t firstRead(std::uint64_t index) const;
    bool ready(std::uint64_t index) const;
    double rawAt(std::int64_t position) const;
    double interpolated(std::uint64_t index) const;
    std::uint64_t insideEnd() const;
    void interpolateInside(double* destination, std::size_t count) const;

    struct Resampler;
    std::unique_ptr<Resampler> soxr;
    std::uint64_t outputLength; // values given
    std::uint64_t rawLength;    // soxr output values kept
    std::uint32_t step;
    std::int64_t shift;
    std::vector<double> taps;
    // soxr's output from rawStart on, at raw[rawHead] on: the values
    // before it are no longer read, and are dropped once they are as many
    // as the rest, so that consecutive values lie side by side.
    std::vector<double> raw;
    std::size_t rawHead = 0;
    std::uint64_t rawStart = 0;
    std::uint64_t rawEnd = 0;       // soxr output values kept so far
    std::uint64_t emitted = 0;      // values pulled so far
    bool finished = false;
};

// One channel at 1 / factor of its rate. Output sample i stands for the
// centre of input samples i x factor to i x factor + factor - 1: a decoded
// block's mean is the data sample at its start, so at the input rate that
// sample should be the mean of the first factor samples it covers.
class Downsampler final : public ResampledStream {
public:
    Downsampler(std::uint32_t factor, std::uint64_t outputLength)
        : ResampledStream(factor, 1.0, outputLength, 1, 0, static_cast<double>(factor - 1) / (2.0 * factor))
    {
    }
};

// One channel at factor times its rate, delayed by (factor - 1) / 2 output
// samples: a block of one base-rate sample renders factor output samples
// whose mean is that sample, so the sample belongs at their centre, where
// a plain resampler would put it at their start. The delay is a whole
// number of samples at twice that rate, so soxr resamples to twice the
// rate and every other sample is kept: no interpolation is needed.
class Upsampler final : public ResampledStream {
public:
    Upsampler(std::uint32_t factor, std::uint64_t outputLength)
        : ResampledStream(1.0, 2.0 * factor, outputLength, 2, -static_cast<std::int64_t>(factor - 1), 0.0)
    {
    }
};

// The whole of `input` through a Downsampler: input.size() / factor values.
std::vector<double> downsample(const std::vector<double>& input, std::uint32_t factor);

} // namespace ZOLFencoding
