#include "encoder/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ZOLFencoding {

namespace {

constexpr int interpolatorHalfWidth = 32;

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

} // namespace

std::vector<double> readBetween(const std::vector<double>& input, double fraction)
{
    if (fraction == 0.0 || input.empty())
        return input;
    // Lanczos kernel: sinc(x) sinc(x / a) over |x| < a.
    double taps[2 * interpolatorHalfWidth];
    double sum = 0.0;
    for (int j = 0; j < 2 * interpolatorHalfWidth; ++j) {
        const double x = static_cast<double>(j - interpolatorHalfWidth + 1) - fraction;
        taps[j] = sinc(x) * sinc(x / interpolatorHalfWidth);
        sum += taps[j];
    }
    for (double& tap : taps)
        tap /= sum;
    const auto last = static_cast<std::ptrdiff_t>(input.size()) - 1;
    std::vector<double> output(input.size());
    for (std::ptrdiff_t i = 0; i <= last; ++i) {
        double value = 0.0;
        for (int j = 0; j < 2 * interpolatorHalfWidth; ++j) {
            const std::ptrdiff_t at = std::clamp<std::ptrdiff_t>(i + j - interpolatorHalfWidth + 1, 0, last);
            value += taps[j] * input[static_cast<std::size_t>(at)];
        }
        output[static_cast<std::size_t>(i)] = value;
    }
    return output;
}

std::vector<double> downsample(const std::vector<double>& input, std::uint32_t factor)
{
    const std::size_t outputLength = input.size() / factor;
    std::vector<double> output(outputLength, 0.0);
    if (outputLength == 0)
        return output;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    std::size_t produced = 0;
    const soxr_error_t error = soxr_oneshot(static_cast<double>(factor), 1.0, 1, input.data(), input.size(), nullptr,
                                            output.data(), outputLength, &produced, &io, &quality, nullptr);
    if (error != nullptr)
        throw std::runtime_error(std::string("resampling failed: ") + error);
    for (std::size_t i = produced; i < outputLength; ++i)
        output[i] = produced > 0 ? output[produced - 1] : 0.0;
    return readBetween(output, static_cast<double>(factor - 1) / (2.0 * factor));
}

} // namespace ZOLFencoding
