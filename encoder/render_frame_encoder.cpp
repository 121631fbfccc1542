#include "encoder/render_frame_encoder.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace ZOLFencoding {

RenderFrameEncoder::RenderFrameEncoder(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor,
                                       std::uint32_t divisor, std::uint32_t bytesPerSample, std::uint32_t window,
                                       bool smoothDomains)
    : samplesPerFrame(samplesPerFrame),
      factor(upsampleFactor),
      frameLength(samplesPerFrame * upsampleFactor),
      bytesPerSample(bytesPerSample),
      tables(samplesPerFrame, upsampleFactor, divisor),
      collage(tables, samplesPerFrame, window),
      pool(tables, samplesPerFrame),
      usePool(smoothDomains),
      simulator(samplesPerFrame, upsampleFactor, divisor),
      baseSimulator(samplesPerFrame, 1, divisor),
      baseFrame(samplesPerFrame),
      residual(upsampleFactor),
      choices(samplesPerFrame)
{
}

// The offset of a flat block over base-rate samples position ... position
// + length - 1: channel 0's anchor, otherwise the integer nearest the
// target's mean; false when the base rate does not accept it.
bool RenderFrameEncoder::flatOffset(std::uint32_t position, std::uint32_t length, std::int32_t& offset) const
{
    const FrameTarget& t = *target;
    double low = static_cast<double>(t.offsetMin);
    double high = static_cast<double>(t.offsetMax);
    if (t.offsetLow != nullptr) {
        // The range only narrows: once empty, the rest of a long run
        // (mergeFlatRuns tries every length of it) need not be read.
        for (std::uint32_t k = position; k < position + length && low <= high; ++k) {
            low = std::max(low, std::ceil(t.offsetLow[k]));
            high = std::min(high, std::floor(t.offsetHigh[k]));
        }
    }
    if (low > high)
        return false;
    if (t.anchors != nullptr) {
        offset = t.anchors[position];
        return offset >= low && offset <= high;
    }
    double sum = 0.0;
    const double* centre = t.centre + std::size_t{position} * factor;
    for (std::uint32_t k = 0; k < length * factor; ++k)
        sum += centre[k];
    const double mean = std::round(sum / static_cast<double>(length * factor));
    offset = static_cast<std::int32_t>(std::clamp(mean, low, high));
    return true;
}

// A sum rather than a mean, so the errors of neighbouring blocks add up and can be weighed against
// lambda times bytes.
double RenderFrameEncoder::flatError(std::uint32_t position, std::uint32_t length, std::int32_t offset) const
{
    const double* centre = target->centre + std::size_t{position} * factor;
    double error = 0.0;
    for (std::uint32_t k = 0; k < length * factor; ++k) {
        const double e = centre[k] - static_cast<double>(offset);
        error += e * e;
    }
    return error;
}

std::uint32_t RenderFrameEncoder::bytesOf(const Block& block) const
{
    return blockBytes(block, target->anchors == nullptr, bytesPerSample);
}

// Per base-rate sample: a flat block at its offset, or a transformed one at
// the same offset when the collage's error saves more than lambda per byte.
void RenderFrameEncoder::chooseBlocks(bool transformedAllowed)
{
    const double lambda = target->lambda;
    for (std::uint32_t k = 0; k < samplesPerFrame; ++k) {
        Choice& choice = choices[k];
        choice.block = Block{};
        if (!flatOffset(k, 1, choice.block.offset)) {
            outcome.withinTolerance = false;
            choice.block.offset = std::clamp(choice.block.offset, target->offsetMin, target->offsetMax);
        }
        choice.error = flatError(k, 1, choice.block.offset);
        if (!transformedAllowed)
            continue;
        const double* centre = target->centre + std::size_t{k} * factor;
        for (std::uint32_t m = 0; m < factor; ++m)
            residual[m] = centre[m] - static_cast<double>(choice.block.offset);
        // A domain's bytes do not depend on which domain it is.
        Block transformed = choice.block;
        transformed.flat = false;
        const double extra = lambda * static_cast<double>(bytesOf(transformed) - bytesOf(choice.block));
        // Where no domain can save what its bytes cost (a third of the
        // blocks of a 44.1 kHz recording), neither search is needed.
        if (noDomainSaves(residual.data(), factor, choice.error, largestTarget, extra))
            continue;
        DomainCandidate candidate;
        // The nearby domains first, then the frame's smooth ones (DomainPool).
        const bool near = collage.fit(k, residual.data(), choice.error, candidate);
        DomainCandidate far;
        const bool pooled =
            usePool && pool.fit(residual.data(), choice.error, near ? candidate.error : choice.error, far);
        if (pooled)
            candidate = far;
        if (!near && !pooled)
            continue;
        transformed.domainIndex = static_cast<std::uint16_t>(candidate.index);
        transformed.reversed = candidate.reversed;
        transformed.negative = candidate.negative;
        transformed.scaleByte = candidate.scaleByte;
        if (candidate.error + extra < choice.error) {
            choice.block = transformed;
            choice.error = candidate.error;
        }
    }
}

// Consecutive flat blocks become one longer block, the longest power of two
// that the base rate accepts at one offset and whose extra error is worth
// the bytes it saves.
void RenderFrameEncoder::mergeFlatRuns(BlockList& blocks)
{
    std::uint32_t k = 0;
    // The end of the run of flat blocks that k is in, found once per run
    // (finding it again for every merged block was most of this time).
    std::uint32_t runEnd = 0;
    while (k < samplesPerFrame) {
        if (!choices[k].block.flat) {
            blocks.push_back(choices[k].block);
            ++k;
            continue;
        }
        if (runEnd <= k) {
            runEnd = k + 1;
            while (runEnd < samplesPerFrame && choices[runEnd].block.flat)
                ++runEnd;
        }
        const std::uint32_t run = runEnd - k;
        std::uint32_t length = 1;
        while (length * 2 <= run)
            length *= 2;
        Block merged = choices[k].block;
        for (; length > 1; length /= 2) {
            std::int32_t offset = 0;
            if (!flatOffset(k, length, offset))
                continue;
            double separate = 0.0;
            for (std::uint32_t j = k; j < k + length; ++j)
                separate += choices[j].error;
            const double saved = static_cast<double>((length - 1) * bytesOf(merged));
            if (flatError(k, length, offset) <= separate + target->lambda * saved) {
                merged.offset = offset;
                break;
            }
        }
        std::uint8_t exponent = 0;
        while ((std::uint32_t{1} << exponent) < length)
            ++exponent;
        merged.exponent = exponent;
        blocks.push_back(merged);
        k += length;
    }
}

// The frame from its blocks, as the decoder rebuilds it, at the fitting
// factor and at factor 1; false when the base rate is not what the
// offsets promised.
bool RenderFrameEncoder::rebuild(const BlockList& blocks, std::size_t first, double* decoded)
{
    const std::span<const Block> items(blocks.data() + first, blocks.size() - first);
    if (simulator.render(items, decoded) != ZOLFdecoding::FrameStatus::ok)
        return false;
    // Where every transformed block is one base-rate sample long, the
    // frame at factor 1 is the blocks' offsets, written without the passes
    // (a third of the rebuilding), and needs no check against them.
    ZOLFdecoding::FrameStatus base = ZOLFdecoding::FrameStatus::ok;
    if (offsetsAtBaseRate(items, samplesPerFrame, tables.getDivisor(), baseFrame.data(), base))
        return base == ZOLFdecoding::FrameStatus::ok;
    if (baseSimulator.render(items, baseFrame.data()) != ZOLFdecoding::FrameStatus::ok)
        return false;
    std::uint32_t k = 0;
    for (const Block& block : items) {
        for (std::uint32_t j = 0; j < block.length(); ++j, ++k)
            if (baseFrame[k] != static_cast<double>(block.offset))
                return false;
    }
    return true;
}

FrameOutcome RenderFrameEncoder::code(const FrameTarget& frameTarget, BlockList& blocks, double* decoded,
                                      bool transformedAllowed)
{
    target = &frameTarget;
    const std::size_t first = blocks.size();
    if (transformedAllowed) {
        collage.reset(frameTarget.centre);
        if (usePool)
            pool.reset(frameTarget.centre);
        // The domains are pair averages of the target: none is larger.
        largestTarget = 0.0;
        for (std::uint32_t k = 0; k < frameLength; ++k)
            largestTarget = std::max(largestTarget, std::fabs(frameTarget.centre[k]));
    }
    bool mismatch = false;
    for (bool withTransformed : {transformedAllowed, false}) {
        outcome = FrameOutcome{};
        blocks.resize(first);
        chooseBlocks(withTransformed);
        mergeFlatRuns(blocks);
        if (rebuild(blocks, first, decoded))
            break;
        // Never expected: flat blocks alone always rebuild as promised.
        mismatch = true;
    }
    outcome.simulationMismatch = mismatch;
    for (std::size_t b = first; b < blocks.size(); ++b)
        outcome.bytes += bytesOf(blocks[b]);
    for (std::uint32_t k = 0; k < frameLength; ++k) {
        const double e = decoded[k] - frameTarget.centre[k];
        outcome.error += e * e;
    }
    return outcome;
}

FrameOutcome RenderFrameEncoder::encode(const FrameTarget& frameTarget, BlockList& blocks, double* decoded)
{
    return code(frameTarget, blocks, decoded, true);
}

FrameOutcome RenderFrameEncoder::encodeFlat(const FrameTarget& frameTarget, BlockList& blocks, double* decoded)
{
    return code(frameTarget, blocks, decoded, false);
}

} // namespace ZOLFencoding
