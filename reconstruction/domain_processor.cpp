/*
 * Works in the single scratch array from start to finish: pair averages are written there, then
 * centred and swapped in place. The frame itself is only read.
 */
#include "reconstruction/domain_processor.h"

#include <utility>

#include "reconstruction/array_allocation.h"
#include "reconstruction/domain_position.h"

namespace ZOLFdecoding {

DomainProcessor::DomainProcessor(std::uint32_t frameLength)
    : frameLength(frameLength), scratch(allocateArray<double>(frameLength))
{
}

const double* DomainProcessor::prepareDomain(const double* frame, std::uint32_t domainIndex,
                                             std::uint32_t length, bool reversed,
                                             std::uint32_t upsampleFactor,
                                             std::uint32_t domainPositionDivisor)
{
    const double start = domainStart(domainIndex, upsampleFactor, domainPositionDivisor);
    // Tested before the cast below, since converting infinity or NaN to an integer is undefined.
    // Passing also means 2 x length fits the frame, so length values fit the scratch array.
    if (!domainFitsFrame(start, length, frameLength))
        return nullptr;
    // An empty domain that fits gets a non-null result, distinct from a refusal, and skips the 0/0
    // mean.
    if (length == 0)
        return scratch.get();

    const double* source = frame + static_cast<std::uint32_t>(start);
    double* out = scratch.get();

    // One accumulator, added to in index order: the sum's rounding is part
    // of the result.
    double sum = 0.0;
    for (std::uint32_t k = 0; k < length; ++k) {
        const double average = (source[2 * k] + source[2 * k + 1]) * 0.5;
        out[k] = average;
        sum = sum + average;
    }
    const double mean = sum / static_cast<double>(length);
    for (std::uint32_t k = 0; k < length; ++k)
        out[k] = out[k] - mean;

    if (reversed) {
        // Stops at the middle: length 5 swaps 0 with 4 and 1 with 3, leaving 2.
        for (std::uint32_t j = 0; j < length / 2; ++j)
            std::swap(out[j], out[length - 1 - j]);
    }
    return out;
}

} // namespace ZOLFdecoding
