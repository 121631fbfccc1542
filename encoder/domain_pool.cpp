#include "encoder/domain_pool.h"

#include <algorithm>
#include <cmath>

#include "encoder/lanes.h"

namespace ZOLFencoding {

namespace {

// Sizes in steps of 3 dB over the 60 dB below the frame's largest domain,
// and mixes of slope and bend in eight angles from a pure ramp to a pure
// bend: at most 160 domains per block.
constexpr int sizeBuckets = 20;
constexpr int mixBuckets = 8;
// A domain less pure than this adds a wiggle that costs more than its mix gains.
constexpr double minimumPurity = 0.8;

using namespace simd;
constexpr std::uint32_t lanes = simd::width;

// A block's residual and the pool's entries, as the vectors read them.
struct Terms {
    const double* residual;
    double mean; // of the residual
    const double* const* rows; // value m of entry j at rows[m][j]
    const double* energies;
    const double* sums;
    const double* largestFrom; // per entry: the largest energy from it on
    double spread; // the residual's energy about its mean
    double slack;  // above what rounding can add to a gain
};

// No entry of energy `energy` or less can gain more than this, and its
// computed gain not more than this plus the slack: its products with the
// mean-removed residual are at most the root of spread x energy
// (Cauchy-Schwarz), and the gain grows with them, to spread at most, and
// below that to 2 root(spread x energy) - energy with the scale clipped.
double mostGain(const Terms& t, double energy)
{
    const double most = energy >= t.spread ? t.spread : 2.0 * std::sqrt(t.spread * energy) - energy;
    return most * (1.0 + 1e-9) + t.slack;
}

// The products of the residual with an entry's domain, forward and
// reversed, less the residual's mean times the domain's sum: those with
// the mean-removed domain.
void productsOf(const Terms& t, std::uint32_t factor, std::size_t j, double& forward, double& backward)
{
    meanRemovedProducts(t.residual, factor, t.rows, j, t.mean * t.sums[j], forward, backward);
}

// The error an entry's best scale removes, before rounding, the scale
// clipped to 1.
double gainOf(double forward, double backward, double energy)
{
    const double p = std::max(std::fabs(forward), std::fabs(backward));
    const double scale = std::min(p / energy, 1.0);
    return scale * (2.0 * p - scale * energy);
}

// The first of `count` entries with the largest gain above 0, and that
// gain (0 and entry 0 when none is above it): what a scan one entry at a
// time that keeps the first of equal gains finds. Four entries at a time,
// each lane with the scalar code's operations in its order.
template <std::uint32_t U>
[[gnu::always_inline]] inline std::size_t bestEntry(const Terms& t, std::uint32_t factor, std::size_t count,
                                                    double& gain)
{
    const std::uint32_t u = U != 0 ? U : factor;
    Doubles best = Doubles{};
    Masks bestIndex = Masks{};
    Masks index = Masks{0, 1, 2, 3};
    Doubles mean;
    broadcast(mean, t.mean);
    std::size_t j = 0;
    // The entries come in size buckets, the largest first: once none from
    // here on can gain more than the best so far, none of them is picked.
    bool rest = true;
    for (; j + lanes <= count; j += lanes, index += static_cast<std::int64_t>(lanes)) {
        if (mostGain(t, t.largestFrom[j]) <= std::max(std::max(best[0], best[1]), std::max(best[2], best[3]))) {
            rest = false;
            break;
        }
        Doubles f, b, value, p, g;
        correlate<U>(t.residual, u, t.rows, j, f, b);
        load(value, t.sums + j);
        largerProduct(p, f, b, mean * value);
        load(value, t.energies + j);
        clippedGain(g, p, p / value, value);
        keepBest(g, index, best, bestIndex);
    }
    std::size_t pick = 0;
    gain = 0.0;
    for (std::uint32_t lane = 0; lane < lanes; ++lane) {
        const auto at = static_cast<std::size_t>(bestIndex[lane]);
        if (best[lane] > gain || (best[lane] == gain && gain > 0.0 && at < pick)) {
            gain = best[lane];
            pick = at;
        }
    }
    for (; rest && j < count; ++j) {
        double f = 0.0;
        double b = 0.0;
        productsOf(t, u, j, f, b);
        const double g = gainOf(f, b, t.energies[j]);
        if (g > gain) {
            gain = g;
            pick = j;
        }
    }
    return pick;
}

ZOLF_AVX2_CLONES std::size_t bestEntryOf(const Terms& t, std::uint32_t factor, std::size_t count, double& gain)
{
    switch (factor) {
    case 4:
        return bestEntry<4>(t, factor, count, gain);
    case 8:
        return bestEntry<8>(t, factor, count, gain);
    case 16:
        return bestEntry<16>(t, factor, count, gain);
    default:
        return bestEntry<0>(t, factor, count, gain);
    }
}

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
      capacity(sizeBuckets * mixBuckets),
      values(capacity * factor),
      energies(capacity),
      sums(capacity),
      largestFrom(capacity),
      rows(factor)
{
    for (std::uint32_t m = 0; m < factor; ++m)
        rows[m] = values.data() + m * capacity;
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
    // Only a domain purer than minimumPurity can take a bucket (a bucket's
    // purity starts there and only rises), and its purity does not depend
    // on the largest energy: the first pass keeps those, and the second
    // buckets them in the same order.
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
    pure.clear();
    for (std::uint32_t t = 0; t <= last; ++t) {
        if (usable[t] == 0.0)
            continue;
        double sum, energy, a, b;
        measure(t, sum, energy, a, b);
        largest = std::max(largest, energy);
        if (!(energy > 0.0))
            continue;
        const double share = (a * a + b * b) / energy;
        if (share > minimumPurity)
            pure.push_back(Measured{Entry{t, energy, sum}, a, b, share});
    }
    if (!(largest > 0.0))
        return;
    std::fill(purity.begin(), purity.end(), minimumPurity);
    std::fill(bucketEntry.begin(), bucketEntry.end(), -1);
    for (const Measured& domain : pure) {
        const double energy = domain.entry.energy;
        // 3 dB of energy per size bucket.
        const int size = static_cast<int>(std::floor(std::log2(largest / energy)));
        if (size >= sizeBuckets)
            continue;
        const double angle = std::atan2(std::fabs(domain.b), std::fabs(domain.a)) / (M_PI * 0.5);
        const int mix = std::min(static_cast<int>(angle * mixBuckets), mixBuckets - 1);
        const std::size_t bucket = static_cast<std::size_t>(size * mixBuckets + mix);
        if (domain.purity > purity[bucket]) {
            purity[bucket] = domain.purity;
            bucketEntry[bucket] = domain.entry.start;
            found[bucket] = domain.entry;
        }
    }
    for (std::size_t bucket = 0; bucket < found.size(); ++bucket)
        if (bucketEntry[bucket] >= 0)
            entries.push_back(found[bucket]);
    largestValue = 0.0;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const double* d = pairs.data() + entries[j].start;
        for (std::uint32_t m = 0; m < factor; ++m) {
            values[m * capacity + j] = d[2 * m];
            largestValue = std::max(largestValue, std::fabs(d[2 * m]));
        }
        energies[j] = entries[j].energy;
        sums[j] = entries[j].sum;
    }
    for (std::size_t j = entries.size(); j-- > 0;)
        largestFrom[j] = std::max(energies[j], j + 1 < entries.size() ? largestFrom[j + 1] : 0.0);
}

bool DomainPool::fit(const double* residual, double targetEnergy, double below, DomainCandidate& best)
{
    const std::size_t count = entries.size();
    if (count == 0)
        return false;
    double mean = 0.0;
    const double spread = spreadOf(residual, factor, mean);
    const double slack = roundingMargin(targetEnergy, factor, largestValue);
    const Terms terms{residual, mean, rows.data(), energies.data(), sums.data(), largestFrom.data(), spread, slack};
    // The best gain before rounding picks the domain, as in CollageSearch;
    // only that one gets its scale rounded.
    double bestGain = 0.0;
    const std::size_t pick = bestEntryOf(terms, factor, count, bestGain);
    if (!(bestGain > 0.0))
        return false;
    double forward = 0.0;
    double backward = 0.0;
    productsOf(terms, factor, pick, forward, backward);
    const Entry& entry = entries[pick];
    return roundScale(forward, backward, entry.energy, targetEnergy, below,
                      static_cast<std::uint32_t>(tables.indexAt(entry.start)), best);
}

} // namespace ZOLFencoding
