#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/scale_byte.h"

namespace ZOLFencoding {

// Where each domain index puts a domain in a frame at one upsample factor,
// and which indexes keep a domain inside the frame at every factor.
//
// Index i is allowed for a block of L base-rate samples only when
// i / D + 2L <= C holds exactly, C being the number of base-rate samples
// already decided in the frame: then the decoder's start trunc((U / D) x i)
// plus the domain length 2L x U stays within the first C x U samples at
// every power-of-two factor U, so the domain always lies inside the frame
// and entirely before the block.
class DomainTables {
public:
    DomainTables(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor, std::uint32_t divisor);

    std::uint32_t getUpsampleFactor() const { return upsampleFactor; }
    std::uint32_t getDivisor() const { return divisor; }
    std::uint32_t getFrameLength() const { return frameLength; }

    // Largest allowed index for a block of `length` base-rate samples when
    // the first `decided` base-rate samples of the frame are final; -1 when
    // there is none.
    std::int32_t indexLimit(std::uint32_t length, std::uint32_t decided) const;

    // First output sample of the domain of index `index` at this factor.
    std::uint32_t startOf(std::uint32_t index) const { return starts[index]; }
    // Smallest index whose domain starts at `start`, or -1 when none does.
    std::int32_t indexAt(std::uint32_t start) const { return start < indexForStart.size() ? indexForStart[start] : -1; }
    // Per output sample of the frame: 1.0 where some index starts a domain, else 0.0.
    const double* usableStarts() const { return usable.data(); }

private:
    std::uint32_t upsampleFactor;
    std::uint32_t divisor;
    std::uint32_t frameLength;
    std::vector<std::uint32_t> starts;       // per index, clamped to the frame length
    std::vector<std::int32_t> indexForStart; // per output sample of the frame
    std::vector<double> usable;
};

// For each of `count` consecutive domain starts: the products of a block's
// target (`length` values) with the pair averages its domain is prepared
// from, forward into `forward` and reversed into `backward`. `pairs` holds
// the pair averages from the first start on. The candidates are the inner
// loop, with no reduction, so it vectorises without reordering any sum.
void correlateWithPairs(const double* target, std::uint32_t length, const double* pairs, std::uint32_t count,
                        double* forward, double* backward);

// A candidate domain for one block, ranked by the squared error of its
// best 8-bit scale against the block's target (search estimate only).
struct DomainCandidate {
    double error = 0.0;
    std::uint32_t index = 0;
    bool reversed = false;
    bool negative = false;
    std::uint8_t scaleByte = 0;
};

// A block's residual (`length` values): its mean, and its energy about it,
// which is the most any domain's best scale can remove (Cauchy-Schwarz).
inline double spreadOf(const double* residual, std::uint32_t length, double& mean)
{
    double sum = 0.0;
    for (std::uint32_t m = 0; m < length; ++m)
        sum += residual[m];
    mean = sum / static_cast<double>(length);
    double spread = 0.0;
    for (std::uint32_t m = 0; m < length; ++m)
        spread += (residual[m] - mean) * (residual[m] - mean);
    return spread;
}

// Far above what rounding adds to a search's estimate for a block of
// `length` values and energy `energy`, whose domains' values are at most
// `largest` in magnitude. An estimate's rounding is a few units in the
// last place of the terms it sums: the energy, and `length` products of
// residual values (at most its root) with domain values. A millionth of a
// millionth would do; this is a thousand times that.
inline double roundingMargin(double energy, std::uint32_t length, double largest)
{
    return 1e-9 * (energy + static_cast<double>(length) * std::sqrt(energy) * largest);
}

// Whether no domain, whatever its start and scale, can bring a block's
// error `targetEnergy` down by `needed` or more: fitting a domain to the
// block's `residual` (`length` values) removes at most the residual's
// energy about its own mean (by Cauchy-Schwarz, for the scale that is best
// before rounding; a rounded or clipped one removes less). `largest`
// bounds the magnitude of the values the domains are made of. The margin
// lies far above what rounding can make the searches' estimates gain, so
// where this holds no search would have picked a domain worth its bytes,
// and the block can skip them: the choice is the same.
inline bool noDomainSaves(const double* residual, std::uint32_t length, double targetEnergy, double largest,
                          double needed)
{
    double mean = 0.0;
    const double spread = spreadOf(residual, length, mean);
    if (!(spread < needed))
        return false;
    const double margin = roundingMargin(targetEnergy, length, largest) + 1e-9 * needed;
    return spread + margin < needed;
}

// zolf::scaleMagnitude of every scale byte, the same quotients looked up.
inline const std::array<double, 256> scaleMagnitudes = [] {
    std::array<double, 256> magnitudes{};
    for (int k = 0; k < 256; ++k)
        magnitudes[static_cast<std::size_t>(k)] = zolf::scaleMagnitude(static_cast<std::uint8_t>(k));
    return magnitudes;
}();

// The picked domain (of index `index`, products `forward` and `backward`
// with the block's mean-removed residual, mean-removed energy `energy`) at
// its nearest scale byte, in the orientation of lower estimated error:
// into `best` when that error is below `below`, and then true.
inline bool roundScale(double forward, double backward, double energy, double targetEnergy, double below,
                       std::uint32_t index, DomainCandidate& best)
{
    bool found = false;
    best.error = below;
    for (int orientation = 0; orientation < 2; ++orientation) {
        const double product = orientation == 0 ? forward : backward;
        const double scale = std::clamp(product / energy, -1.0, 1.0);
        const std::uint8_t k = zolf::nearestScaleByte(std::fabs(scale));
        if (k == 0)
            continue;
        const double q = scale < 0 ? -scaleMagnitudes[k] : scaleMagnitudes[k];
        const double error = targetEnergy - 2.0 * q * product + q * q * energy;
        if (error < best.error) {
            best = DomainCandidate{error, index, orientation == 1, scale < 0, k};
            found = true;
        }
    }
    return found;
}

// Finds the domains that best fit a block, over the final part of a frame.
// Not bit-exact: it only ranks candidates, which the caller then rebuilds
// with the decoder's arithmetic.
class DomainSearch {
public:
    explicit DomainSearch(const DomainTables& tables);

    // A new frame whose decided values will appear in `decoded`.
    void reset(const double* decoded);
    // The first `end` output samples of the frame are final.
    void decide(std::uint32_t end);

    // Fills `best` (capacity `wanted`) with the candidates of lowest error
    // for a block of `length` output samples whose target, with its mean
    // removed, is `target` (sum of squares `targetEnergy`), among the
    // `window` latest domain starts up to `maxStart` (the start of the
    // largest allowed index). `fixedError` is added to every error (the part
    // of a fixed offset that no scale can remove); candidates that cannot
    // come below `cutoff` are passed over. Returns how many were found;
    // `lowestPossible` receives a lower bound of the error of any scale for
    // these domains.
    int search(const double* target, double targetEnergy, std::uint32_t length, std::uint32_t maxStart,
               std::uint32_t window, double fixedError, double cutoff, DomainCandidate* best, int wanted,
               double& lowestPossible);

private:
    struct LevelStats {
        std::uint32_t length = 0;
        std::uint32_t ready = 0; // stats exist for starts below this
        std::vector<double> energy; // per start: sum of squares of the mean-removed decimated domain
        std::vector<double> inverseEnergy;
    };
    LevelStats& statsFor(std::uint32_t length, std::uint32_t maxStart);

    const DomainTables& tables;
    const double* decoded = nullptr;
    std::vector<double> pairs; // pair averages of the decided samples
    std::uint32_t decided = 0;
    std::vector<LevelStats> levels;
    std::vector<double> forward;
    std::vector<double> backward;
    std::vector<double> gains;
};

} // namespace ZOLFencoding
