/*
 * Ranks earlier stretches of a frame, forward and reversed, by how closely a scaled copy would fit
 * a block's target. Tables turn domain indexes into start samples and back. Each frame needs a
 * reset, after which marking samples final and searching can alternate: decided samples are
 * averaged in neighbouring pairs, and a search correlates its target with every second pair from
 * each start. Domain energies are cached per block length until the next reset, so samples once
 * declared final must not change.
 */
#include "encoder/domain_search.h"

#include <algorithm>
#include <cmath>

#include "encoder/block.h"
#include "format/scale_byte.h"
#include "reconstruction/domain_position.h"

namespace ZOLFencoding {

DomainTables::DomainTables(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor, std::uint32_t divisor)
    : upsampleFactor(upsampleFactor),
      divisor(divisor),
      frameLength(samplesPerFrame * upsampleFactor),
      starts(zolf::maxDomainIndex + 1),
      indexForStart(static_cast<std::size_t>(frameLength) + 1, -1),
      usable(static_cast<std::size_t>(frameLength) + 1, 0.0)
{
    for (std::uint32_t i = 0; i <= zolf::maxDomainIndex; ++i) {
        const double start = ZOLFdecoding::domainStart(i, upsampleFactor, divisor);
        // Clamped before the cast, since converting a double too large for the integer type is
        // undefined; starts at or past the end share the extra last slot.
        const std::uint32_t clamped =
            start >= static_cast<double>(frameLength) ? frameLength : static_cast<std::uint32_t>(start);
        starts[i] = clamped;
        // Indexes rise, so the first to claim a start is the smallest. At factor 1 and divisor 49,
        // indexes 0 to 49 all start at 0, and 0 is kept.
        if (indexForStart[clamped] < 0)
            indexForStart[clamped] = static_cast<std::int32_t>(i);
        usable[clamped] = 1.0;
    }
}

std::int32_t DomainTables::indexLimit(std::uint32_t length, std::uint32_t decided) const
{
    // Checked first because the unsigned subtraction below would wrap. With length 8, 15 decided
    // samples give -1 and 16 give 0.
    if (decided < 2 * length)
        return -1;
    const std::uint64_t limit = std::uint64_t{divisor} * (decided - 2 * length);
    return static_cast<std::int32_t>(std::min<std::uint64_t>(limit, zolf::maxDomainIndex));
}

void correlateWithPairs(const double* target, std::uint32_t length, const double* pairs, std::uint32_t count,
                        double* forward, double* backward)
{
    std::fill(forward, forward + count, 0.0);
    std::fill(backward, backward + count, 0.0);
    for (std::uint32_t m = 0; m < length; ++m) {
        const double a = target[m];
        const double r = target[length - 1 - m];
        const double* d = pairs + 2 * m;
        for (std::uint32_t j = 0; j < count; ++j) {
            forward[j] += a * d[j];
            backward[j] += r * d[j];
        }
    }
}

DomainSearch::DomainSearch(const DomainTables& tables) : tables(tables), pairs(tables.getFrameLength()) {}

void DomainSearch::reset(const double* frame)
{
    decoded = frame;
    decided = 0;
    for (LevelStats& level : levels)
        level.ready = 0;
}

// Resumes at the last decided sample, whose pair still lacked its right half: after decide(4)
// filled pairs 0 to 2, decide(8) begins with pair 3.
void DomainSearch::decide(std::uint32_t end)
{
    // pairs[i] averages samples i and i + 1, so it needs both decided.
    for (std::uint32_t i = decided == 0 ? 0 : decided - 1; i + 1 < end; ++i)
        pairs[i] = (decoded[i] + decoded[i + 1]) * 0.5;
    decided = std::max(decided, end);
}

// Extends the cached energies for one block length up to maxStart. The reference holds only until
// another length is added, which may move the levels.
DomainSearch::LevelStats& DomainSearch::statsFor(std::uint32_t length, std::uint32_t maxStart)
{
    auto level = std::find_if(levels.begin(), levels.end(), [&](const LevelStats& s) { return s.length == length; });
    if (level == levels.end()) {
        levels.push_back(LevelStats{length, 0, std::vector<double>(tables.getFrameLength() + 1),
                                    std::vector<double>(tables.getFrameLength() + 1)});
        level = levels.end() - 1;
    }
    for (std::uint32_t t = level->ready; t <= maxStart; ++t) {
        const double* d = pairs.data() + t;
        double sum = 0.0;
        for (std::uint32_t m = 0; m < length; ++m)
            sum += d[2 * m];
        const double mean = sum / static_cast<double>(length);
        double energy = 0.0;
        for (std::uint32_t m = 0; m < length; ++m) {
            const double centred = d[2 * m] - mean;
            energy += centred * centred;
        }
        level->energy[t] = energy;
        // Zero where no index starts a domain or the domain is constant.
        level->inverseEnergy[t] = energy > 0.0 ? tables.usableStarts()[t] / energy : 0.0;
    }
    level->ready = std::max(level->ready, maxStart + 1);
    return *level;
}

int DomainSearch::search(const double* target, double targetEnergy, std::uint32_t length, std::uint32_t maxStart,
                         std::uint32_t window, double fixedError, double cutoff, DomainCandidate* best, int wanted,
                         double& lowestPossible)
{
    lowestPossible = fixedError + targetEnergy;
    // The last pair read averages samples up to maxStart + 2 * length - 1, so this keeps undecided
    // ones out.
    if (window == 0 || maxStart + 2 * length > decided)
        return 0;
    const std::uint32_t first = maxStart + 1 > window ? maxStart + 1 - window : 0;
    const std::uint32_t count = maxStart + 1 - first;
    const LevelStats& stats = statsFor(length, maxStart);

    forward.resize(count);
    backward.resize(count);
    double* f = forward.data();
    double* b = backward.data();
    // The target's mean is already removed, so a domain's own mean cancels out of these products
    // and only the energies need centring.
    correlateWithPairs(target, length, pairs.data() + first, count, f, b);

    // Lower bound of each candidate's error (the best unclipped, unrounded
    // scale), in a loop without branches; only candidates that can still
    // beat the cutoff and the current best get their scale rounded.
    gains.resize(count);
    double* gain = gains.data();
    const double* inverse = stats.inverseEnergy.data() + first;
    for (std::uint32_t j = 0; j < count; ++j) {
        const double ff = f[j] * f[j];
        const double bb = b[j] * b[j];
        gain[j] = (ff > bb ? ff : bb) * inverse[j];
    }
    double bestGain = 0.0;
    for (std::uint32_t j = 0; j < count; ++j)
        bestGain = gain[j] > bestGain ? gain[j] : bestGain;
    lowestPossible = fixedError + targetEnergy - bestGain;
    const double* energies = stats.energy.data() + first;

    int found = 0;
    auto consider = [&](double error, std::uint32_t index, bool reversed, bool negative, std::uint8_t scale) {
        if (found == wanted && error >= best[found - 1].error)
            return;
        int at = found < wanted ? found++ : wanted - 1;
        // Insertion keeps the list sorted by error, earlier finds first on ties. A full list of 1,
        // 4, 9 offered 5 becomes 1, 4, 5.
        while (at > 0 && best[at - 1].error > error) {
            best[at] = best[at - 1];
            --at;
        }
        best[at] = DomainCandidate{error, index, reversed, negative, scale};
    };

    // A candidate must remove at least this much to come below the cutoff.
    double needed = std::max(fixedError + targetEnergy - cutoff, 0.0);
    for (std::uint32_t j = 0; j < count; ++j) {
        // Strict, and needed is at least 0, so a zero gain is skipped. That keeps constant domains
        // away from the division by energy and starts without an index away from indexAt's -1.
        if (!(gain[j] > needed))
            continue;
        const std::uint32_t start = first + j;
        const double energy = energies[j];
        for (int orientation = 0; orientation < 2; ++orientation) {
            const double product = orientation == 0 ? f[j] : b[j];
            const double scale = std::clamp(product / energy, -1.0, 1.0);
            const std::uint8_t k = zolf::nearestScaleByte(std::fabs(scale));
            if (k == 0)
                continue;
            const double quantised = zolf::blockScale(k, scale < 0);
            // The squared error multiplied out. With target energy 10, product 6 and domain energy
            // 9, the ideal scale 2/3 would leave 6, while a scale of 0.5 leaves 10 - 6 + 2.25 =
            // 6.25.
            const double error = fixedError + targetEnergy - 2.0 * quantised * product + quantised * quantised * energy;
            consider(error, static_cast<std::uint32_t>(tables.indexAt(start)), orientation == 1, scale < 0, k);
        }
        // Once the list is full, a start must beat its worst entry: from a total of 10 with a
        // worst error of 4, the gain must exceed 6.
        if (found == wanted)
            needed = std::max(needed, fixedError + targetEnergy - best[found - 1].error);
    }
    return found;
}

} // namespace ZOLFencoding
