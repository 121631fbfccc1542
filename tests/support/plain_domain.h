#pragma once

#include <cstdint>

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

} // namespace zolftest
