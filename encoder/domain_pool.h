#pragma once

#include <cstdint>
#include <vector>

#include "encoder/domain_search.h"

namespace ZOLFencoding {

// Domains from anywhere in a frame whose shape is nearly a ramp and a bend,
// for a render's blocks of one base-rate sample. Within one base-rate
// sample an upsampled signal is smooth: what a block needs is a slope and a
// little curvature. The domains around a block hold the same signal
// squeezed to half its length, which is smooth only where the signal's
// content lies well below the base rate's Nyquist frequency; where it
// reaches up to it (speech at 22.05 kHz and below, noise), the nearby
// domains wiggle, and the smooth ones lie elsewhere in the frame (in a
// vowel's strong low partials, say). The pool keeps, per size and per mix
// of slope and bend, the start whose domain is the most purely that mix,
// so that every block can try them all at a fixed cost.
//
// Not bit-exact: the caller rebuilds the frame with the decoder's
// arithmetic.
class DomainPool {
public:
    DomainPool(const DomainTables& tables, std::uint32_t samplesPerFrame);

    // A new frame; `target` holds its samplesPerFrame x U target values.
    void reset(const double* target);

    // As CollageSearch::fit, over the pool: the candidate whose estimated
    // error is lowest, when one is below `below`.
    bool fit(const double* residual, double targetEnergy, double below, DomainCandidate& best);

    std::size_t size() const { return entries.size(); }
    // Where entry j's domain starts, in the frame's output samples.
    std::uint32_t startOf(std::size_t j) const { return entries[j].start; }

private:
    struct Entry {
        std::uint32_t start = 0;
        double energy = 0.0; // of the mean-removed domain
        double sum = 0.0;    // of the domain before its mean is removed
    };

    const DomainTables& tables;
    std::uint32_t factor;
    std::int64_t lastStart = -1; // of the largest index allowed; -1: none
    std::vector<double> pairs;
    std::vector<double> slope, bend; // unit ramp and bend shapes, mean-free, orthogonal
    std::vector<Entry> entries;
    std::vector<double> purity; // per bucket, of its entry
    std::vector<std::int64_t> bucketEntry;
    std::vector<Entry> found; // per bucket
    struct Measured {
        Entry entry;
        double a, b; // products with the slope and the bend
        double purity;
    };
    std::vector<Measured> pure; // the starts that may take a bucket
    // Per entry, side by side for the vectors: its domain's pair averages
    // (value m of entry j at m x capacity + j), energy and sum.
    std::size_t capacity;
    std::vector<double> values;
    std::vector<double> energies, sums;
    std::vector<double> largestFrom; // per entry: the largest energy from it on
    double largestValue = 0.0;       // magnitude, over the entries' values
    std::vector<const double*> rows; // value m of every entry, from values
};

} // namespace ZOLFencoding
