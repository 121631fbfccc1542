#pragma once

#include <cstdint>
#include <vector>

#include "encoder/domain_search.h"

namespace ZOLFencoding {

// Finds, for a block of one base-rate sample, the domain and scale that best
// map the target's own samples onto the block's target. The decoder's six
// passes then draw the frame towards that collage: when each block is well
// fitted from the target, the frame they converge to lies near the target.
//
// Domains are taken from around the block, on both sides: the samples that
// surround a block, halved, are what its shape most resembles. Every index
// offered keeps the domain inside the frame at every factor (i / D + 2 is at
// most the frame's base-rate length). Not bit-exact: the caller rebuilds
// the frame with the decoder's arithmetic.
class CollageSearch {
public:
    // `window`: domain starts tried per block, centred on the block.
    CollageSearch(const DomainTables& tables, std::uint32_t samplesPerFrame, std::uint32_t window);

    // A new frame; `target` holds its samplesPerFrame x U target values.
    void reset(const double* target);

    // Best domain for base-rate sample `position`, whose target less the
    // block's offset is `residual` (U values, sum of squares `targetEnergy`).
    // Returns false when no domain lowers the error; otherwise `best` holds
    // the candidate and its estimated squared error.
    bool fit(std::uint32_t position, const double* residual, double targetEnergy, DomainCandidate& best);

private:
    const DomainTables& tables;
    std::uint32_t factor;
    std::uint32_t window;
    std::uint32_t lastStart = 0;          // of the largest index allowed
    std::uint32_t stride = 1;             // between the starts scored, which are its multiples
    std::uint32_t strideShift = 0;        // its base-2 logarithm
    std::vector<double> pairs;            // pair averages of the target
    std::vector<std::vector<double>> phases; // the pair averages at each remainder modulo the stride
    // Per start scored (start / stride):
    std::vector<double> energies;         // of the mean-removed prepared domain
    std::vector<double> inverseEnergies;  // 1 / energy, 0 where no index starts or it is constant
    std::vector<double> sums;             // of the prepared domain before its mean is removed
    std::vector<double> usableAt;         // 1.0 where an index starts a domain, else 0.0
    std::vector<const double*> taps;      // of the block being fitted, per residual value
    // Per residual value m: the phase and the offset in it of pair average 2m.
    std::vector<std::uint32_t> tapPhases, tapShifts;
};

} // namespace ZOLFencoding
