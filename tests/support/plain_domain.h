#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zolftest {

// A domain's terms for one block as a plain scan computes them, one value
// at a time: the domain's pair averages are d[0], d[2], ... d[2 (u - 1)],
// the block's residual has `u` values and mean `mean`. The products are
// those with the mean-removed domain, the energy that of it.
struct PlainDomain {
    double sum = 0.0;
    double forward = 0.0;
    double backward = 0.0;
    double energy = 0.0;
};

inline PlainDomain plainDomain(const double* d, const double* residual, std::uint32_t u, double mean)
{
    PlainDomain t;
    for (std::uint32_t m = 0; m < u; ++m) {
        t.sum += d[2 * m];
        t.forward += residual[m] * d[2 * m];
        t.backward += residual[u - 1 - m] * d[2 * m];
    }
    const double domainMean = t.sum / u;
    for (std::uint32_t m = 0; m < u; ++m)
        t.energy += (d[2 * m] - domainMean) * (d[2 * m] - domainMean);
    t.forward -= mean * t.sum;
    t.backward -= mean * t.sum;
    return t;
}

// The larger magnitude of the domain's products, forward and reversed.
inline double largerProduct(const PlainDomain& t) { return std::max(std::fabs(t.forward), std::fabs(t.backward)); }

// The error the domain's best scale removes, before rounding: `scale` is
// largerProduct over the energy as the search computes it, clipped here to 1.
inline double plainGain(const PlainDomain& t, double scale)
{
    const double clipped = std::min(scale, 1.0);
    return clipped * (2.0 * largerProduct(t) - clipped * t.energy);
}

// The pair averages of a frame's target, which domains are made of.
inline std::vector<double> pairAveragesOf(const std::vector<double>& target)
{
    std::vector<double> pairs(target.size());
    for (std::size_t i = 0; i + 1 < target.size(); ++i)
        pairs[i] = (target[i] + target[i + 1]) * 0.5;
    return pairs;
}

inline double meanOf(const double* values, std::uint32_t count)
{
    double sum = 0.0;
    for (std::uint32_t m = 0; m < count; ++m)
        sum += values[m];
    return sum / count;
}

} // namespace zolftest
