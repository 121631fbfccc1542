#include "encoder/box_compensation.h"

#include <cmath>

namespace ZOLFencoding {

namespace {

// 1 / H on a frequency grid fine enough that its sampling adds nothing
// the window does not already cost.
constexpr std::size_t gridPoints = 4096;

double inverseBoxResponse(double f, std::uint32_t factor)
{
    if (f == 0.0)
        return 1.0;
    const double u = static_cast<double>(factor);
    return u * std::sin(M_PI * f / u) / std::sin(M_PI * f);
}

std::vector<double> compensationTaps(std::uint32_t factor, double strength)
{
    constexpr std::size_t half = BoxCompensation::halfWidth;
    const std::size_t m = gridPoints;
    std::vector<double> taps(2 * half + 1);
    for (std::size_t j = 0; j < taps.size(); ++j) {
        const double n = static_cast<double>(j) - static_cast<double>(half);
        // The zero-phase response's inverse transform at n.
        double sum = inverseBoxResponse(0.0, factor) + inverseBoxResponse(0.5, factor) * std::cos(M_PI * n);
        for (std::size_t k = 1; k < m / 2; ++k) {
            const double f = static_cast<double>(k) / static_cast<double>(m);
            sum += 2.0 * inverseBoxResponse(f, factor) * std::cos(2.0 * M_PI * f * n);
        }
        const double hann = 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(j) / static_cast<double>(half));
        taps[j] = strength * sum / static_cast<double>(m) * hann;
    }
    taps[half] += 1.0 - strength;
    return taps;
}

} // namespace

BoxCompensation::BoxCompensation(std::uint32_t factor, double strength)
    : taps(compensationTaps(factor, strength)), recent(halfWidth, 0.0)
{
}

void BoxCompensation::emit(std::vector<double>& output)
{
    const std::size_t span = taps.size();
    std::size_t first = 0;
    // Four outputs at a time, each summed in the same order as alone: the
    // four sums do not wait on each other, where one sum waits on its every
    // addition (the filter was most of the time the feeding thread took).
    constexpr std::size_t together = 4;
    for (; first + together - 1 + span <= recent.size(); first += together) {
        double sums[together] = {};
        for (std::size_t i = 0; i < span; ++i)
            for (std::size_t k = 0; k < together; ++k)
                sums[k] += taps[i] * recent[first + k + i];
        output.insert(output.end(), sums, sums + together);
    }
    for (; first + span <= recent.size(); ++first) {
        double sum = 0.0;
        for (std::size_t i = 0; i < span; ++i)
            sum += taps[i] * recent[first + i];
        output.push_back(sum);
    }
    recent.erase(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(first));
}

void BoxCompensation::push(const double* input, std::size_t count, std::vector<double>& output)
{
    recent.insert(recent.end(), input, input + count);
    emit(output);
}

void BoxCompensation::finish(std::vector<double>& output)
{
    recent.insert(recent.end(), halfWidth, 0.0);
    emit(output);
}

} // namespace ZOLFencoding
