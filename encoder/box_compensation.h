#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZOLFencoding {

// The input as a render's target wants it before it is upsampled. The
// decoder fixes the mean of the U output samples of a one-sample block at
// that base-rate sample, while the U samples of an ideal upsampling around
// a sample average to the input filtered by
//   H(f) = sin(pi f) / (U sin(pi f / U)),  f in cycles per base-rate sample,
// which lets treble fall, by 3.7 dB at the Nyquist frequency for U = 4.
// A render fitted to the plain upsampling has to put that difference back
// as steps, whose images lie above the base rate's Nyquist frequency.
// Upsampling the input filtered by 1 / H instead gives a target whose block
// means are the input's samples again, and nothing to put back.
//
// A linear-phase FIR (a Hann-windowed 1 / H), streamed: the output is the
// input's length, and follows it by halfWidth values until finish. With a
// strength s below 1 the filter is s / H + (1 - s): part of the way, which
// leaves the steps (1 - s) of their size and keeps that much closer to the
// plain upsampling in the band.
class BoxCompensation {
public:
    static constexpr std::size_t halfWidth = 63;

    BoxCompensation(std::uint32_t factor, double strength);

    // Filters `count` input values and appends the outputs now known.
    void push(const double* input, std::size_t count, std::vector<double>& output);
    // The input has ended (zeros after it): appends the last outputs.
    void finish(std::vector<double>& output);

private:
    void emit(std::vector<double>& output);

    std::vector<double> taps;   // 2 halfWidth + 1, symmetric
    std::vector<double> recent; // input from halfWidth before the next output on
};

} // namespace ZOLFencoding
