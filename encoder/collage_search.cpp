#include "encoder/collage_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "encoder/lanes.h"

namespace ZOLFencoding {

namespace {

// The candidates of a block are scored four at a time (lanes.h): every
// lane does the IEEE operations of the scalar code in the same order, so
// the scores, and the pick, are those of one candidate at a time, on any
// machine.
using namespace simd;
constexpr std::uint32_t lanes = simd::width;

// A block's window of domain starts: the block's residual and its mean,
// and per start the prepared domain's pair averages and statistics.
struct Starts {
    const double* residual;
    double mean;
    // Per residual value m, the pair average it meets, per candidate: that
    // of samples start + 2m and start + 2m + 1.
    const double* const* taps;
    const double* sums;
    const double* inverses;
    const double* energies;
    bool first; // whether candidate 0 is the window's first start
};

// The products of the residual with one start's pair averages, forward
// and reversed, less the residual's mean times their sum: the correlation
// with the mean-removed domain.
template <std::uint32_t U>
void products(const Starts& starts, std::uint32_t factor, std::uint32_t j, double& forward, double& backward)
{
    meanRemovedProducts(starts.residual, U != 0 ? U : factor, starts.taps, j, starts.mean * starts.sums[j], forward,
                        backward);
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
[[gnu::always_inline]] inline std::uint32_t bestStart(const Starts& starts, std::uint32_t factor, std::uint32_t count, double& gain)
{
    const std::uint32_t u = U != 0 ? U : factor;
    // A scan over the whole window starts from its first start; when that
    // is one no index starts at, its gain is 0.
    gain = starts.first ? gainAt<U>(starts, factor, 0) : 0.0;
    if (std::isnan(gain))
        return 0;
    Doubles best = Doubles{} - std::numeric_limits<double>::infinity();
    Masks bestIndex = Masks{};
    Masks index = Masks{0, 1, 2, 3};
    const Doubles mean = Doubles{} + starts.mean;
    std::uint32_t j = 0;
    for (; j + lanes <= count; j += lanes, index += static_cast<std::int64_t>(lanes)) {
        Doubles f, b, value, p, g;
        correlate<U>(starts.residual, u, starts.taps, j, f, b);
        load(value, starts.sums + j);
        largerProduct(p, f, b, mean * value);
        load(value, starts.inverses + j);
        const Doubles scale = p * value;
        load(value, starts.energies + j);
        clippedGain(g, p, scale, value);
        keepBest(g, index, best, bestIndex);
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

ZOLF_AVX2_CLONES std::uint32_t bestStartOf(const Starts& starts, std::uint32_t factor, std::uint32_t count,
                                                double& gain)
{
    switch (factor) {
    case 2:
        return bestStart<2>(starts, factor, count, gain);
    case 4:
        return bestStart<4>(starts, factor, count, gain);
    case 8:
        return bestStart<8>(starts, factor, count, gain);
    default:
        return bestStart<0>(starts, factor, count, gain);
    }
}

// Per start scored, four at a time: its prepared domain's sum (value m of
// start c at rows[m][c]), its energy about its mean, and the inverse of
// that weighed by whether an index starts there (0 where the energy is
// not above 0). Each lane does the scalar tail's operations in its order.
template <std::uint32_t U>
[[gnu::always_inline]] inline void domainStatistics(const double* const* rows, std::uint32_t factor,
                                                    const double* usable, std::size_t count, double* sums,
                                                    double* energies, double* inverses)
{
    const std::uint32_t u = U != 0 ? U : factor;
    const double length = static_cast<double>(u);
    std::size_t c = 0;
    for (; c + lanes <= count; c += lanes) {
        Doubles value;
        Doubles sum = Doubles{};
        for (std::uint32_t m = 0; m < u; ++m) {
            load(value, rows[m] + c);
            sum += value;
        }
        const Doubles mean = sum / length;
        Doubles energy = Doubles{};
        for (std::uint32_t m = 0; m < u; ++m) {
            load(value, rows[m] + c);
            energy += (value - mean) * (value - mean);
        }
        load(value, usable + c);
        Doubles inverse = Doubles{};
        choose(inverse, energy > Doubles{}, value / energy);
        store(sums + c, sum);
        store(energies + c, energy);
        store(inverses + c, inverse);
    }
    for (; c < count; ++c) {
        double sum = 0.0;
        for (std::uint32_t m = 0; m < u; ++m)
            sum += rows[m][c];
        const double mean = sum / length;
        double energy = 0.0;
        for (std::uint32_t m = 0; m < u; ++m)
            energy += (rows[m][c] - mean) * (rows[m][c] - mean);
        energies[c] = energy;
        inverses[c] = energy > 0.0 ? usable[c] / energy : 0.0;
        sums[c] = sum;
    }
}

ZOLF_AVX2_CLONES void domainStatisticsOf(const double* const* rows, std::uint32_t factor, const double* usable,
                                         std::size_t count, double* sums, double* energies, double* inverses)
{
    switch (factor) {
    case 2:
        return domainStatistics<2>(rows, factor, usable, count, sums, energies, inverses);
    case 4:
        return domainStatistics<4>(rows, factor, usable, count, sums, energies, inverses);
    case 8:
        return domainStatistics<8>(rows, factor, usable, count, sums, energies, inverses);
    default:
        return domainStatistics<0>(rows, factor, usable, count, sums, energies, inverses);
    }
}

} // namespace

CollageSearch::CollageSearch(const DomainTables& tables, std::uint32_t samplesPerFrame, std::uint32_t window)
    : tables(tables),
      factor(tables.getUpsampleFactor()),
      window(std::max<std::uint32_t>(window, 1)),
      pairs(tables.getFrameLength()),
      taps(factor),
      tapPhases(factor),
      tapShifts(factor)
{
    const std::int32_t limit = tables.indexLimit(1, samplesPerFrame);
    lastStart = limit < 0 ? 0 : tables.startOf(static_cast<std::uint32_t>(limit));
    if (limit < 0)
        this->window = 0;
    // Where indexes start a domain every stride-th sample (every U / D: at
    // U = 4 with the default D = 2, every other one), only those starts
    // are scored. Elsewhere all are, those that no index starts weighing 0.
    const double* usable = tables.usableStarts();
    stride = 1;
    while (stride <= lastStart && usable[stride] == 0.0)
        ++stride;
    for (std::uint32_t t = 0; t <= lastStart; ++t)
        if ((usable[t] != 0.0) != (t % stride == 0))
            stride = 1;
    // U / D is a power of two wherever starts are regular; divisions by
    // the stride, per block and per sample, are then shifts.
    if ((stride & (stride - 1)) != 0)
        stride = 1;
    while ((1u << strideShift) < stride)
        ++strideShift;
    for (std::uint32_t m = 0; m < factor; ++m) {
        tapPhases[m] = (2 * m) & (stride - 1);
        tapShifts[m] = (2 * m) >> strideShift;
    }
    phases.resize(stride);
    for (std::vector<double>& phase : phases)
        phase.resize(tables.getFrameLength() / stride + 1);
    const std::size_t candidates = lastStart / stride + 1;
    energies.resize(candidates);
    inverseEnergies.resize(candidates);
    sums.resize(candidates);
    usableAt.resize(candidates);
    for (std::size_t c = 0; c < candidates; ++c)
        usableAt[c] = usable[c * stride];
}

void CollageSearch::reset(const double* target)
{
    const std::uint32_t length = tables.getFrameLength();
    for (std::uint32_t i = 0; i + 1 < length; ++i)
        pairs[i] = (target[i] + target[i + 1]) * 0.5;
    if (window == 0)
        return;
    // Phase q holds the pair averages at q, q + stride, q + 2 stride...:
    // consecutive candidates read consecutive values there.
    for (std::uint32_t q = 0; q < stride; ++q) {
        double* phase = phases[q].data();
        for (std::uint32_t i = q; i + 1 < length; i += stride)
            *phase++ = pairs[i];
    }
    // Candidate c's value m is pair average c x stride + 2m, where fit's
    // taps read it for the block whose window starts at candidate 0.
    for (std::uint32_t m = 0; m < factor; ++m)
        taps[m] = phases[tapPhases[m]].data() + tapShifts[m];
    // The inverse is zero where no index starts a domain or the domain is constant.
    domainStatisticsOf(taps.data(), factor, usableAt.data(), sums.size(), sums.data(), energies.data(),
                       inverseEnergies.data());
}

bool CollageSearch::fit(std::uint32_t position, const double* residual, double targetEnergy, DomainCandidate& best)
{
    if (window == 0)
        return false;
    // The domain (2U samples) centred on the block starts U / 2 before it.
    const std::int64_t centre = std::int64_t{position} * factor - factor / 2;
    const std::int64_t from = std::clamp<std::int64_t>(centre - window / 2, 0, lastStart);
    const std::uint32_t first = static_cast<std::uint32_t>(from);
    const std::uint32_t last = std::min<std::uint32_t>(first + window, lastStart + 1) - 1;
    // The candidates: the starts first ... last that are a multiple of the stride.
    const std::uint32_t lowest = (first + stride - 1) >> strideShift;
    if ((last >> strideShift) < lowest)
        return false;
    const std::uint32_t count = (last >> strideShift) - lowest + 1;
    for (std::uint32_t m = 0; m < factor; ++m)
        taps[m] = phases[tapPhases[m]].data() + lowest + tapShifts[m];

    // The products with the raw pair averages, less the residual's mean
    // times their sum, are those with the mean-removed domain.
    double sum = 0.0;
    for (std::uint32_t m = 0; m < factor; ++m)
        sum += residual[m];
    const Starts starts{residual,
                        sum / static_cast<double>(factor),
                        taps.data(),
                        sums.data() + lowest,
                        inverseEnergies.data() + lowest,
                        energies.data() + lowest,
                        lowest * stride == first};

    // The best gain before rounding picks the domain; only that one gets
    // its scale rounded.
    double gain = 0.0;
    const std::uint32_t pick = bestStartOf(starts, factor, count, gain);
    if (!(gain > 0.0))
        return false;
    double forward = 0.0;
    double backward = 0.0;
    products<0>(starts, factor, pick, forward, backward);
    const std::uint32_t start = (lowest + pick) * stride;

    return roundScale(forward, backward, starts.energies[pick], targetEnergy, targetEnergy,
                      static_cast<std::uint32_t>(tables.indexAt(start)), best);
}

} // namespace ZOLFencoding
