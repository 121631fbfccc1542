#include "encoder/box_compensation.h"

#include <cmath>

#include "encoder/ordered_fir.h"

namespace ZOLFencoding {

namespace {

// 1 / H on a frequency grid fine enough that its sampling adds nothing
// the window does not already cost.
constexpr std::size_t gridPoints = 4096;

double inverseBoxResponse(double f, std::uint32_t factor)
{
    // Both sines vanish here and the quotient would be 0 / 0; its limit is 1.
    if (f == 0.0)
        return 1.0;
    const double u = static_cast<double>(factor);
    return u * std::sin(M_PI * f / u) / std::sin(M_PI * f);
}

std::vector<double> compensationTaps(std::uint32_t factor, double strength)
{
    constexpr std::size_t half = BoxCompensation::halfWidth;
    const std::size_t m = gridPoints;
    // 1 / H at each grid point, the same for every tap.
    std::vector<double> response(m / 2);
    for (std::size_t k = 1; k < m / 2; ++k)
        response[k] = inverseBoxResponse(static_cast<double>(k) / static_cast<double>(m), factor);
    std::vector<double> taps(2 * half + 1);
    for (std::size_t j = 0; j < taps.size(); ++j) {
        const double n = static_cast<double>(j) - static_cast<double>(half);
        // The zero-phase response's inverse transform at n.
        double sum = inverseBoxResponse(0.0, factor) + inverseBoxResponse(0.5, factor) * std::cos(M_PI * n);
        for (std::size_t k = 1; k < m / 2; ++k) {
            const double f = static_cast<double>(k) / static_cast<double>(m);
            sum += 2.0 * response[k] * std::cos(2.0 * M_PI * f * n);
        }
        const double hann = 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(j) / static_cast<double>(half));
        taps[j] = strength * sum / static_cast<double>(m) * hann;
    }
    taps[half] += 1.0 - strength;
    return taps;
}

} // namespace

// The leading zeros stand in for samples before the input, which centres the first output on the
// first input value.
BoxCompensation::BoxCompensation(std::uint32_t factor, double strength)
    : taps(compensationTaps(factor, strength)), recent(halfWidth, 0.0)
{
}

void BoxCompensation::emit(std::vector<double>& output)
{
    const std::size_t span = taps.size();
    if (recent.size() < span)
        return;
    // Each output summed in order, many at once (the filter was most of
    // the time the feeding thread took).
    const std::size_t count = recent.size() - span + 1;
    const std::size_t at = output.size();
    output.resize(at + count);
    orderedFir(taps.data(), span, recent.data(), count, output.data() + at);
    recent.erase(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(count));
}

void BoxCompensation::push(const double* input, std::size_t count, std::vector<double>& output)
{
    recent.insert(recent.end(), input, input + count);
    emit(output);
}

void BoxCompensation::finish(std::vector<double>& output)
{
    // With the leading zeros, N inputs make N + 126 values, and 127 taps fit there exactly N
    // times.
    recent.insert(recent.end(), halfWidth, 0.0);
    emit(output);
}

} // namespace ZOLFencoding
