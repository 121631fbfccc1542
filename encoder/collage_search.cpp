#include "encoder/collage_search.h"

#include <algorithm>
#include <cmath>

#include "format/scale_byte.h"

namespace ZOLFencoding {

CollageSearch::CollageSearch(const DomainTables& tables, std::uint32_t samplesPerFrame, std::uint32_t window)
    : tables(tables),
      factor(tables.getUpsampleFactor()),
      window(std::max<std::uint32_t>(window, 1)),
      pairs(tables.getFrameLength()),
      energies(tables.getFrameLength() + 1, 0.0),
      inverseEnergies(tables.getFrameLength() + 1, 0.0),
      sums(tables.getFrameLength() + 1, 0.0),
      forward(this->window),
      backward(this->window)
{
    const std::int32_t limit = tables.indexLimit(1, samplesPerFrame);
    lastStart = limit < 0 ? 0 : tables.startOf(static_cast<std::uint32_t>(limit));
    if (limit < 0)
        this->window = 0;
}

void CollageSearch::reset(const double* target)
{
    const std::uint32_t length = tables.getFrameLength();
    for (std::uint32_t i = 0; i + 1 < length; ++i)
        pairs[i] = (target[i] + target[i + 1]) * 0.5;
    if (window == 0)
        return;
    for (std::uint32_t t = 0; t <= lastStart; ++t) {
        const double* d = pairs.data() + t;
        double sum = 0.0;
        for (std::uint32_t m = 0; m < factor; ++m)
            sum += d[2 * m];
        const double mean = sum / static_cast<double>(factor);
        double energy = 0.0;
        for (std::uint32_t m = 0; m < factor; ++m)
            energy += (d[2 * m] - mean) * (d[2 * m] - mean);
        energies[t] = energy;
        // Zero where no index starts a domain or the domain is constant.
        inverseEnergies[t] = energy > 0.0 ? tables.usableStarts()[t] / energy : 0.0;
        sums[t] = sum;
    }
}

bool CollageSearch::fit(std::uint32_t position, const double* residual, double targetEnergy, DomainCandidate& best)
{
    if (window == 0)
        return false;
    // The domain (2U samples) centred on the block starts U / 2 before it.
    const std::int64_t centre = std::int64_t{position} * factor - factor / 2;
    const std::int64_t from = std::clamp<std::int64_t>(centre - window / 2, 0, lastStart);
    const std::uint32_t first = static_cast<std::uint32_t>(from);
    const std::uint32_t count = std::min<std::uint32_t>(window, lastStart + 1 - first);

    double* f = forward.data();
    double* b = backward.data();
    correlateWithPairs(residual, factor, pairs.data() + first, count, f, b);
    // f and b hold products with the raw pair averages; removing the
    // domain's mean takes the residual's mean times their sum from them.
    double sum = 0.0;
    for (std::uint32_t m = 0; m < factor; ++m)
        sum += residual[m];
    const double residualMean = sum / static_cast<double>(factor);

    // The best gain before rounding picks the domain, in loops without
    // branches; only that one gets its scale rounded. The scale is clipped
    // to 1: a weak domain that would need more gains less.
    gains.resize(count);
    double* gain = gains.data();
    const double* inverse = inverseEnergies.data() + first;
    const double* energy = energies.data() + first;
    const double* domainSums = sums.data() + first;
    for (std::uint32_t j = 0; j < count; ++j) {
        const double ff = f[j] - residualMean * domainSums[j];
        const double bb = b[j] - residualMean * domainSums[j];
        f[j] = ff;
        b[j] = bb;
        const double p = std::max(std::fabs(ff), std::fabs(bb));
        const double scale = std::min(p * inverse[j], 1.0);
        gain[j] = scale * (2.0 * p - scale * energy[j]);
    }
    std::uint32_t pick = 0;
    for (std::uint32_t j = 1; j < count; ++j)
        pick = gain[j] > gain[pick] ? j : pick;
    if (!(gain[pick] > 0.0))
        return false;

    bool found = false;
    best.error = targetEnergy;
    const double e = energy[pick];
    for (int orientation = 0; orientation < 2; ++orientation) {
        const double product = orientation == 0 ? f[pick] : b[pick];
        const double scale = std::clamp(product / e, -1.0, 1.0);
        const std::uint8_t k = zolf::nearestScaleByte(std::fabs(scale));
        if (k == 0)
            continue;
        const double q = zolf::blockScale(k, scale < 0);
        const double error = targetEnergy - 2.0 * q * product + q * q * e;
        if (error < best.error) {
            best = DomainCandidate{error, static_cast<std::uint32_t>(tables.indexAt(first + pick)), orientation == 1,
                                   scale < 0, k};
            found = true;
        }
    }
    return found;
}

} // namespace ZOLFencoding
