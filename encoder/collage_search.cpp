#include "encoder/collage_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "format/scale_byte.h"

namespace ZOLFencoding {

namespace {

// The candidates of a block are scored two at a time, in vectors that GCC
// and Clang lower to what the machine has (SSE2 on x86-64, NEON on arm64).
// Every lane does the IEEE operations of the scalar code in the same
// order, so the scores, and the pick, are those of one candidate at a time.
constexpr std::uint32_t lanes = 2;
using Doubles = double __attribute__((vector_size(lanes * sizeof(double))));
using Masks = std::int64_t __attribute__((vector_size(lanes * sizeof(double))));

Doubles load(const double* values)
{
    Doubles v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

Doubles select(Masks mask, Doubles yes, Doubles no)
{
    return reinterpret_cast<Doubles>((reinterpret_cast<Masks>(yes) & mask) | (reinterpret_cast<Masks>(no) & ~mask));
}

Doubles magnitude(Doubles v)
{
    return reinterpret_cast<Doubles>(reinterpret_cast<Masks>(v) & std::numeric_limits<std::int64_t>::max());
}

// A block's window of domain starts: the block's residual and its mean,
// and per start the prepared domain's pair averages and statistics.
struct Starts {
    const double* residual;
    double mean;
    const double* pairs; // from the window's first start on
    const double* sums;
    const double* inverses;
    const double* energies;
};

// The products of the residual with one start's pair averages, forward
// and reversed, less the residual's mean times their sum: the correlation
// with the mean-removed domain.
template <std::uint32_t U>
void products(const Starts& starts, std::uint32_t factor, std::uint32_t j, double& forward, double& backward)
{
    const std::uint32_t u = U != 0 ? U : factor;
    const double* d = starts.pairs + j;
    double f = 0.0;
    double b = 0.0;
    for (std::uint32_t m = 0; m < u; ++m) {
        f += starts.residual[m] * d[2 * m];
        b += starts.residual[u - 1 - m] * d[2 * m];
    }
    forward = f - starts.mean * starts.sums[j];
    backward = b - starts.mean * starts.sums[j];
}

// The error a start's best scale removes, before rounding, the scale
// clipped to 1: a weak domain that would need more gains less.
double gainOf(double forward, double backward, double inverse, double energy)
{
    const double p = std::max(std::fabs(forward), std::fabs(backward));
    const double scale = std::min(p * inverse, 1.0);
    return scale * (2.0 * p - scale * energy);
}

template <std::uint32_t U>
double gainAt(const Starts& starts, std::uint32_t factor, std::uint32_t j)
{
    double f = 0.0;
    double b = 0.0;
    products<U>(starts, factor, j, f, b);
    return gainOf(f, b, starts.inverses[j], starts.energies[j]);
}

// The first of `count` starts with the largest gain (the one a scan that
// keeps the first of equal gains finds), and that gain. No gain is below
// zero; a start whose gain is not a number is never picked, unless it is
// the first, as in such a scan.
template <std::uint32_t U>
std::uint32_t bestStart(const Starts& starts, std::uint32_t factor, std::uint32_t count, double& gain)
{
    const std::uint32_t u = U != 0 ? U : factor;
    gain = gainAt<U>(starts, factor, 0);
    if (std::isnan(gain))
        return 0;
    Doubles best = Doubles{} - std::numeric_limits<double>::infinity();
    Masks bestIndex = Masks{};
    Masks index = Masks{0, 1};
    const Doubles mean = Doubles{} + starts.mean;
    const Doubles one = Doubles{} + 1.0;
    std::uint32_t j = 0;
    for (; j + lanes <= count; j += lanes, index += static_cast<std::int64_t>(lanes)) {
        const double* d = starts.pairs + j;
        Doubles f = Doubles{};
        Doubles b = Doubles{};
        for (std::uint32_t m = 0; m < u; ++m) {
            const Doubles pair = load(d + 2 * m);
            f += starts.residual[m] * pair;
            b += starts.residual[u - 1 - m] * pair;
        }
        const Doubles removed = mean * load(starts.sums + j);
        const Doubles ff = magnitude(f - removed);
        const Doubles bb = magnitude(b - removed);
        const Doubles p = select(ff < bb, bb, ff);
        const Doubles unclipped = p * load(starts.inverses + j);
        const Doubles scale = select(one < unclipped, one, unclipped);
        const Doubles g = scale * (2.0 * p - scale * load(starts.energies + j));
        const Masks better = g > best;
        best = select(better, g, best);
        bestIndex = (bestIndex & ~better) | (index & better);
    }
    std::uint32_t pick = 0;
    gain = -std::numeric_limits<double>::infinity();
    for (std::uint32_t lane = 0; lane < lanes; ++lane) {
        const auto at = static_cast<std::uint32_t>(bestIndex[lane]);
        if (best[lane] > gain || (best[lane] == gain && at < pick)) {
            gain = best[lane];
            pick = at;
        }
    }
    for (; j < count; ++j) {
        const double g = gainAt<U>(starts, factor, j);
        if (g > gain) {
            gain = g;
            pick = j;
        }
    }
    return pick;
}

using BestStart = std::uint32_t (*)(const Starts&, std::uint32_t, std::uint32_t, double&);

BestStart bestStartFor(std::uint32_t factor)
{
    switch (factor) {
    case 2:
        return bestStart<2>;
    case 4:
        return bestStart<4>;
    case 8:
        return bestStart<8>;
    default:
        return bestStart<0>;
    }
}

} // namespace

CollageSearch::CollageSearch(const DomainTables& tables, std::uint32_t samplesPerFrame, std::uint32_t window)
    : tables(tables),
      factor(tables.getUpsampleFactor()),
      window(std::max<std::uint32_t>(window, 1)),
      pairs(tables.getFrameLength()),
      energies(tables.getFrameLength() + 1, 0.0),
      inverseEnergies(tables.getFrameLength() + 1, 0.0),
      sums(tables.getFrameLength() + 1, 0.0)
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

    // The products with the raw pair averages, less the residual's mean
    // times their sum, are those with the mean-removed domain.
    double sum = 0.0;
    for (std::uint32_t m = 0; m < factor; ++m)
        sum += residual[m];
    const Starts starts{residual,           sum / static_cast<double>(factor), pairs.data() + first,
                      sums.data() + first, inverseEnergies.data() + first,    energies.data() + first};

    // The best gain before rounding picks the domain; only that one gets
    // its scale rounded.
    double gain = 0.0;
    const std::uint32_t pick = bestStartFor(factor)(starts, factor, count, gain);
    if (!(gain > 0.0))
        return false;
    double forward = 0.0;
    double backward = 0.0;
    products<0>(starts, factor, pick, forward, backward);

    bool found = false;
    best.error = targetEnergy;
    const double e = starts.energies[pick];
    for (int orientation = 0; orientation < 2; ++orientation) {
        const double product = orientation == 0 ? forward : backward;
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
