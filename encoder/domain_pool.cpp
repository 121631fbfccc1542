#include "encoder/domain_pool.h"

#include <algorithm>
#include <cmath>

#include "format/scale_byte.h"

namespace ZOLFencoding {

namespace {

// Sizes in steps of 3 dB over the 60 dB below the frame's largest domain,
// and mixes of slope and bend in eight angles from a pure ramp to a pure
// bend: at most 160 domains per block.
constexpr int sizeBuckets = 20;
constexpr int mixBuckets = 8;
// A domain less pure than this adds a wiggle that costs more than its mix gains.
constexpr double minimumPurity = 0.8;

} // namespace

DomainPool::DomainPool(const DomainTables& tables, std::uint32_t samplesPerFrame)
    : tables(tables),
      factor(tables.getUpsampleFactor()),
      pairs(tables.getFrameLength()),
      slope(factor, 0.0),
      bend(factor, 0.0),
      purity(sizeBuckets * mixBuckets),
      bucketEntry(sizeBuckets * mixBuckets),
      found(sizeBuckets * mixBuckets),
      forward(sizeBuckets * mixBuckets),
      backward(sizeBuckets * mixBuckets)
{
    const std::int32_t limit = tables.indexLimit(1, samplesPerFrame);
    if (limit >= 0)
        lastStart = tables.startOf(static_cast<std::uint32_t>(limit));
    // Gram-Schmidt on 1, x, x^2 over the block's U samples.
    const double centre = (static_cast<double>(factor) - 1.0) * 0.5;
    double slopeNorm = 0.0;
    for (std::uint32_t m = 0; m < factor; ++m) {
        slope[m] = static_cast<double>(m) - centre;
        slopeNorm += slope[m] * slope[m];
    }
    double bendMean = 0.0;
    for (std::uint32_t m = 0; m < factor; ++m)
        bendMean += slope[m] * slope[m];
    bendMean /= static_cast<double>(factor);
    double bendNorm = 0.0;
    for (std::uint32_t m = 0; m < factor; ++m) {
        // x^2 is even about the centre, so it is already orthogonal to x.
        bend[m] = slope[m] * slope[m] - bendMean;
        bendNorm += bend[m] * bend[m];
    }
    for (std::uint32_t m = 0; m < factor; ++m) {
        slope[m] = slopeNorm > 0.0 ? slope[m] / std::sqrt(slopeNorm) : 0.0;
        bend[m] = bendNorm > 1e-12 ? bend[m] / std::sqrt(bendNorm) : 0.0;
    }
}

void DomainPool::reset(const double* target)
{
    entries.clear();
    if (lastStart < 0)
        return;
    const std::uint32_t length = tables.getFrameLength();
    for (std::uint32_t i = 0; i + 1 < length; ++i)
        pairs[i] = (target[i] + target[i + 1]) * 0.5;

    // First pass: each start's energy, for the largest; second: buckets.
    const auto last = static_cast<std::uint32_t>(lastStart);
    const double* usable = tables.usableStarts();
    double largest = 0.0;
    auto measure = [&](std::uint32_t t, double& sum, double& energy, double& a, double& b) {
        const double* d = pairs.data() + t;
        sum = 0.0;
        for (std::uint32_t m = 0; m < factor; ++m)
            sum += d[2 * m];
        const double mean = sum / static_cast<double>(factor);
        energy = 0.0;
        a = 0.0;
        b = 0.0;
        for (std::uint32_t m = 0; m < factor; ++m) {
            const double v = d[2 * m] - mean;
            energy += v * v;
            a += v * slope[m];
            b += v * bend[m];
        }
    };
    for (std::uint32_t t = 0; t <= last; ++t) {
        if (usable[t] == 0.0)
            continue;
        double sum, energy, a, b;
        measure(t, sum, energy, a, b);
        largest = std::max(largest, energy);
    }
    if (!(largest > 0.0))
        return;
    std::fill(purity.begin(), purity.end(), minimumPurity);
    std::fill(bucketEntry.begin(), bucketEntry.end(), -1);
    for (std::uint32_t t = 0; t <= last; ++t) {
        if (usable[t] == 0.0)
            continue;
        double sum, energy, a, b;
        measure(t, sum, energy, a, b);
        if (!(energy > 0.0))
            continue;
        // 3 dB of energy per size bucket.
        const int size = static_cast<int>(std::floor(std::log2(largest / energy)));
        if (size >= sizeBuckets)
            continue;
        const double pure = (a * a + b * b) / energy;
        const double angle = std::atan2(std::fabs(b), std::fabs(a)) / (M_PI * 0.5);
        const int mix = std::min(static_cast<int>(angle * mixBuckets), mixBuckets - 1);
        const std::size_t bucket = static_cast<std::size_t>(size * mixBuckets + mix);
        if (pure > purity[bucket]) {
            purity[bucket] = pure;
            bucketEntry[bucket] = t;
            found[bucket] = Entry{t, energy, sum};
        }
    }
    for (std::size_t bucket = 0; bucket < found.size(); ++bucket)
        if (bucketEntry[bucket] >= 0)
            entries.push_back(found[bucket]);
}

bool DomainPool::fit(const double* residual, double targetEnergy, double below, DomainCandidate& best)
{
    const std::size_t count = entries.size();
    if (count == 0)
        return false;
    double residualSum = 0.0;
    for (std::uint32_t m = 0; m < factor; ++m)
        residualSum += residual[m];
    const double residualMean = residualSum / static_cast<double>(factor);
    // The best gain before rounding picks the domain, as in CollageSearch;
    // only that one gets its scale rounded.
    double* f = forward.data();
    double* b = backward.data();
    for (std::size_t j = 0; j < count; ++j) {
        const double* d = pairs.data() + entries[j].start;
        double ff = 0.0;
        double bb = 0.0;
        for (std::uint32_t m = 0; m < factor; ++m) {
            ff += residual[m] * d[2 * m];
            bb += residual[factor - 1 - m] * d[2 * m];
        }
        // Removing the domain's mean takes the residual's mean times its sum.
        f[j] = ff - residualMean * entries[j].sum;
        b[j] = bb - residualMean * entries[j].sum;
    }
    std::size_t pick = 0;
    double bestGain = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
        const double p = std::max(std::fabs(f[j]), std::fabs(b[j]));
        const double scale = std::min(p / entries[j].energy, 1.0);
        const double gain = scale * (2.0 * p - scale * entries[j].energy);
        if (gain > bestGain) {
            bestGain = gain;
            pick = j;
        }
    }
    if (!(bestGain > 0.0))
        return false;
    bool found = false;
    best.error = below;
    const Entry& entry = entries[pick];
    for (int orientation = 0; orientation < 2; ++orientation) {
        const double product = orientation == 0 ? f[pick] : b[pick];
        const double scale = std::clamp(product / entry.energy, -1.0, 1.0);
        const std::uint8_t k = zolf::nearestScaleByte(std::fabs(scale));
        if (k == 0)
            continue;
        const double q = zolf::blockScale(k, scale < 0);
        const double error = targetEnergy - 2.0 * q * product + q * q * entry.energy;
        if (error < best.error) {
            best = DomainCandidate{error, static_cast<std::uint32_t>(tables.indexAt(entry.start)), orientation == 1,
                                   scale < 0, k};
            found = true;
        }
    }
    return found;
}

} // namespace ZOLFencoding
