/*
 * Codes one frame of samples as flat and transformed blocks, seeking few bytes while decoded
 * values stay within the target's bounds. The frame is cut into power-of-two runs coded left to
 * right, because a transformed block copies from samples already decided. Each choice is written
 * to the decoded frame and then emitted, which extends what later searches may reach. A simulator
 * renders the finished blocks and must give the same bits, or the frame is coded again as flat
 * blocks. Scratch buffers are shared, so one object codes one frame at a time.
 */
#include "encoder/frame_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZOLFencoding {

namespace {

// The longest transformed block, in base-rate samples.
constexpr std::uint32_t cellLength = 1u << zolf::maxTransformedExponent;

// The smallest e with 2^e >= length: 1 gives 0, 8 gives 3. Above 2^31 the shift would run out of
// range.
std::uint8_t exponentOf(std::uint32_t length)
{
    std::uint8_t e = 0;
    while ((std::uint32_t{1} << e) < length)
        ++e;
    return e;
}

} // namespace

FrameEncoder::FrameEncoder(std::uint32_t samplesPerFrame, std::uint32_t divisor, std::uint32_t bytesPerSample,
                           const SearchSettings& settings)
    : samplesPerFrame(samplesPerFrame),
      bytesPerSample(bytesPerSample),
      settings(settings),
      tables(samplesPerFrame, 1, divisor),
      search(tables),
      processor(samplesPerFrame),
      simulator(samplesPerFrame, 1, divisor),
      longFlat(samplesPerFrame),
      centred(cellLength),
      products(cellLength),
      simulated(samplesPerFrame),
      candidates(static_cast<std::size_t>(std::max(1, settings.candidates)))
{
    // One pair of buffers per block size: cell recurses into halves, one exponent lower each time,
    // so a run's own values survive while its halves are tried.
    for (unsigned e = 0; e <= zolf::maxTransformedExponent; ++e) {
        flatValues[e].resize(std::size_t{1} << e);
        transformedValues[e].resize(std::size_t{1} << e);
    }
}

// With a mid, value is the side: 100 and 3 give left 103 and right 97, each held to its own
// channel's bounds, and margin plays no part. Without one, margin narrows the bounds at both ends.
// NaN fails either way.
bool FrameEncoder::accepts(std::uint32_t k, double value, double margin) const
{
    const FrameTarget& t = *target;
    if (t.mid != nullptr) {
        // Exactly what the decoder's mixer computes.
        const double left = t.mid[k] + value;
        const double right = t.mid[k] - value;
        return left >= t.leftLow[k] && left <= t.leftHigh[k] && right >= t.rightLow[k] && right <= t.rightHigh[k];
    }
    return value >= t.low[k] + margin && value <= t.high[k] - margin;
}

bool FrameEncoder::acceptsAll(std::uint32_t first, const double* values, std::uint32_t count, double margin) const
{
    for (std::uint32_t k = 0; k < count; ++k)
        if (!accepts(first + k, values[k], margin))
            return false;
    return true;
}

double FrameEncoder::squaredError(std::uint32_t first, const double* values, std::uint32_t count) const
{
    double error = 0.0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const double e = values[k] - target->centre[first + k];
        error += e * e;
    }
    return error;
}

std::int32_t FrameEncoder::clampOffset(double value) const
{
    // The negated test also sends NaN to offsetMin. Both limits are checked before lround, so
    // infinite or huge values never reach the conversion. Halves round away from zero: 2.5 gives
    // 3.
    if (!(value > static_cast<double>(target->offsetMin)))
        return target->offsetMin;
    if (value >= static_cast<double>(target->offsetMax))
        return target->offsetMax;
    return static_cast<std::int32_t>(std::lround(value));
}

// Fewer bytes win, a single block on a tie.
bool FrameEncoder::better(const Option& a, const Option& b) const
{
    if (!a.feasible)
        return false;
    if (!b.feasible)
        return true;
    return a.bytes < b.bytes || (a.bytes == b.bytes && a.count < b.count);
}

// Tries one constant for the whole run. With anchors the offset is the anchor at the block's first
// sample and leaves no choice; otherwise it is sought within the bounds.
FrameEncoder::Option FrameEncoder::flatOption(std::uint32_t position, std::uint32_t length, double* values)
{
    const FrameTarget& t = *target;
    Option option;
    option.count = 1;
    Block& block = option.blocks[0];
    block.flat = true;
    block.exponent = exponentOf(length);
    option.bytes = blockBytes(block, t.anchors == nullptr, bytesPerSample);

    auto fill = [&](std::int32_t offset) {
        block.offset = offset;
        std::fill(values, values + length, static_cast<double>(offset));
    };

    if (t.anchors != nullptr) {
        fill(t.anchors[position]);
        option.feasible = acceptsAll(position, values, length, 0.0);
    } else {
        // Intersects the bounds of all samples: 10 to 14 and 12 to 20 leave 12 to 14, so the guess
        // is 13.
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        for (std::uint32_t k = 0; k < length; ++k) {
            lo = std::max(lo, t.low[position + k]);
            hi = std::min(hi, t.high[position + k]);
        }
        const std::int32_t guess = clampOffset((lo + hi) * 0.5);
        fill(guess);
        // The guess comes from low and high, but with a mid accepts tests left and right instead,
        // so a neighbour may pass where the guess fails.
        for (std::int32_t delta : {0, -1, 1}) {
            const std::int64_t offset = std::int64_t{guess} + delta;
            if (offset < t.offsetMin || offset > t.offsetMax)
                continue;
            fill(static_cast<std::int32_t>(offset));
            if (acceptsAll(position, values, length, 0.0)) {
                option.feasible = true;
                break;
            }
        }
        // Values and block must agree even when nothing fits, since the option may be placed and
        // emitted all the same.
        if (!option.feasible)
            fill(guess);
    }
    if (option.feasible)
        option.error = squaredError(position, values, length);
    return option;
}

// Looks for a decided stretch of the frame that, scaled and shifted by an offset, follows the
// target. Hopeless runs are dropped before the search, and values is written only when the option
// is feasible.
FrameEncoder::Option FrameEncoder::transformedOption(std::uint32_t position, std::uint32_t length, double* values)
{
    const FrameTarget& t = *target;
    Option option;
    const bool storesOffset = t.anchors == nullptr;
    Block block;
    block.flat = false;
    block.exponent = exponentOf(length);
    option.bytes = blockBytes(block, storesOffset, bytesPerSample);
    // One flat block per sample always fits; a transformed block that costs
    // as much cannot be the cheapest.
    Block single;
    if (option.bytes >= length * blockBytes(single, storesOffset, bytesPerSample))
        return option;
    const std::int32_t limit = tables.indexLimit(length, decidedSamples);
    if (limit < 0)
        return option;

    double mean = 0.0;
    for (std::uint32_t k = 0; k < length; ++k)
        mean += t.centre[position + k];
    mean /= static_cast<double>(length);
    double energy = 0.0;
    for (std::uint32_t k = 0; k < length; ++k) {
        centred[k] = t.centre[position + k] - mean;
        energy += centred[k] * centred[k];
    }
    // An anchored offset cannot be chosen, so its distance from the mean is counted as error
    // before any domain is tried: 8 samples with mean 10 and anchor 9.5 cost 8 x 0.5 x 0.5 = 2.
    const double anchor = storesOffset ? 0.0 : static_cast<double>(t.anchors[position]);
    const double fixedError = storesOffset ? 0.0 : static_cast<double>(length) * (mean - anchor) * (mean - anchor);

    // The squared error of values lying right at the bounds, with the centre midway: 8 samples
    // within 2 of it allow 8 x 4 = 32.
    double allowance = 0.0;
    for (std::uint32_t k = 0; k < length; ++k) {
        const double half = (t.high[position + k] - t.low[position + k]) * 0.5;
        allowance += half * half;
    }
    // Exact copies are worth a search even with no tolerance at all.
    const double floor = 0.25 * static_cast<double>(length);
    if (fixedError > allowance || energy > settings.searchRatio * std::max(allowance, floor))
        return option;
    // The estimate of the best possible error carries rounding.
    allowance += 1e-9 * (energy + fixedError);

    double lowest = 0.0;
    const int found = search.search(centred.data(), energy, length, tables.startOf(static_cast<std::uint32_t>(limit)),
                                    settings.window, fixedError, allowance, candidates.data(),
                                    static_cast<int>(candidates.size()), lowest);
    if (found == 0 || lowest > allowance)
        return option;

    const double margin = t.transformedMargin;
    for (int c = 0; c < found; ++c) {
        const DomainCandidate& candidate = candidates[static_cast<std::size_t>(c)];
        block.domainIndex = static_cast<std::uint16_t>(candidate.index);
        block.reversed = candidate.reversed;
        block.negative = candidate.negative;
        block.scaleByte = candidate.scaleByte;
        const double* domain = processor.prepareDomain(decoded, block.domainIndex, length, block.reversed, 1,
                                                       tables.getDivisor());
        if (domain == nullptr)
            continue;
        const double scale = block.scale();
        for (std::uint32_t k = 0; k < length; ++k)
            products[k] = domain[k] * scale;

        if (!storesOffset) {
            block.offset = t.anchors[position];
        } else {
            // Each sample bounds the offset once its product is taken off: with no margin, bounds
            // of 10 to 14 and a product of 3 leave 7 to 11.
            double lo = -std::numeric_limits<double>::infinity();
            double hi = std::numeric_limits<double>::infinity();
            for (std::uint32_t k = 0; k < length; ++k) {
                lo = std::max(lo, t.low[position + k] + margin - products[k]);
                hi = std::min(hi, t.high[position + k] - margin - products[k]);
            }
            if (lo > hi + 1.0)
                continue;
            block.offset = clampOffset((lo + hi) * 0.5);
        }
        // These values are later compared with the simulator's bit by bit, so the arithmetic,
        // product first and then offset, has to give exactly the same doubles.
        const double offset = static_cast<double>(block.offset);
        for (std::uint32_t k = 0; k < length; ++k)
            transformedValues[block.exponent][k] = products[k] + offset;
        const double* candidateValues = transformedValues[block.exponent].data();
        if (!acceptsAll(position, candidateValues, length, margin))
            continue;
        // The first candidate that fits is taken: all cost the same.
        option.feasible = true;
        option.error = squaredError(position, candidateValues, length);
        option.count = 1;
        option.blocks[0] = block;
        std::copy(candidateValues, candidateValues + length, values);
        break;
    }
    return option;
}

void FrameEncoder::place(std::uint32_t position, std::uint32_t length, const double* values)
{
    std::copy(values, values + length, decoded + position);
}

// A cell of up to eight base-rate samples: one block over the whole of it,
// or its halves coded the same way, whichever is better. Values of the
// chosen option are left in the decoded frame.
FrameEncoder::Option FrameEncoder::cell(std::uint32_t position, std::uint32_t length)
{
    const std::uint8_t e = exponentOf(length);
    double* flatHere = flatValues[e].data();
    double* transformedHere = transformedValues[e].data();
    // transformedOption rebuilds candidates in transformedValues[e]; keep
    // the winner apart from them.
    std::vector<double>& keep = longFlat;

    Option flat = flatOption(position, length, flatHere);
    if (flat.feasible) {
        place(position, length, flatHere);
        return flat;
    }
    // A transformed block of one sample gives its offset alone, as a flat
    // one does, for more bytes.
    Option transformed;
    if (length >= 2) {
        // A result is copied out of keep at once, as coding the halves below overwrites it.
        transformed = transformedOption(position, length, keep.data());
        if (transformed.feasible)
            std::copy(keep.begin(), keep.begin() + length, transformedHere);
    }
    Option single = better(transformed, flat) ? transformed : flat;
    if (length == 1) {
        place(position, length, single.blocks[0].flat ? flatHere : transformedHere);
        return single;
    }
    if (single.feasible && target->anchors == nullptr) {
        // A stored offset costs as much as the code bytes it saves: no
        // split can be cheaper than one transformed block.
        place(position, length, transformedHere);
        return single;
    }

    // The halves write to the decoded frame, but decidedSamples stays put until emit, so the right
    // half cannot copy from the left. That lets a single block still replace both afterwards.
    const Option left = cell(position, length / 2);
    const Option right = cell(position + length / 2, length / 2);
    Option split;
    split.feasible = left.feasible && right.feasible;
    split.bytes = left.bytes + right.bytes;
    split.error = left.error + right.error;
    split.count = static_cast<std::uint8_t>(left.count + right.count);
    std::copy(left.blocks, left.blocks + left.count, split.blocks);
    std::copy(right.blocks, right.blocks + right.count, split.blocks + left.count);

    // Bytes decide, and a tie goes to the single block for its smaller count. A single that does
    // not fit loses even to a split that does not.
    if (better(split, single) || !single.feasible) {
        if (!split.feasible)
            outcome.withinTolerance = false;
        return split;
    }
    place(position, length, single.blocks[0].flat ? flatHere : transformedHere);
    return single;
}

// Call in order of position and after the values are placed: it appends the blocks and lets later
// searches use everything before end.
void FrameEncoder::emit(const Option& option, std::uint32_t end)
{
    out->insert(out->end(), option.blocks, option.blocks + option.count);
    outcome.bytes += option.bytes;
    outcome.error += option.error;
    decidedSamples = end;
    search.decide(end);
}

// Runs longer than a cell are tried as one flat block first.
void FrameEncoder::segment(std::uint32_t position, std::uint32_t length)
{
    if (length <= cellLength) {
        const Option option = cell(position, length);
        if (!option.feasible)
            outcome.withinTolerance = false;
        emit(option, position + length);
        return;
    }
    Option flat = flatOption(position, length, longFlat.data());
    if (flat.feasible) {
        place(position, length, longFlat.data());
        emit(flat, position + length);
        return;
    }
    segment(position, length / 2);
    segment(position + length / 2, length / 2);
}

FrameOutcome FrameEncoder::finish(std::size_t firstBlock, BlockList& blocks)
{
    const auto status = simulator.render(std::span<const Block>(blocks.data() + firstBlock, blocks.size() - firstBlock),
                                         simulated.data());
    // A failed render skips the comparison. memcmp is stricter than ==, as 0.0 and -0.0 count as
    // different.
    if (status != ZOLFdecoding::FrameStatus::ok ||
        std::memcmp(simulated.data(), decoded, samplesPerFrame * sizeof(double)) != 0)
        outcome.simulationMismatch = true;
    return outcome;
}

// Keeps pointers to all three arguments, which must stay valid until the frame is finished, and
// clears what the previous frame left in the search and the outcome.
void FrameEncoder::start(const FrameTarget& frameTarget, BlockList& blocks, double* frame)
{
    target = &frameTarget;
    decoded = frame;
    out = &blocks;
    decidedSamples = 0;
    outcome = FrameOutcome{};
    search.reset(frame);
}

FrameOutcome FrameEncoder::encode(const FrameTarget& frameTarget, BlockList& blocks, double* frame)
{
    start(frameTarget, blocks, frame);
    const std::size_t firstBlock = blocks.size();
    std::uint32_t position = 0;
    // One run per set bit, largest first: 300 = 256 + 32 + 8 + 4 gives runs at 0, 256, 288 and
    // 296.
    for (std::uint32_t bit = std::uint32_t{1} << 31; bit != 0; bit >>= 1) {
        if ((samplesPerFrame & bit) == 0)
            continue;
        segment(position, bit);
        position += bit;
    }
    const FrameOutcome result = finish(firstBlock, blocks);
    if (!result.simulationMismatch)
        return result;
    // Only this frame's blocks are dropped; those of earlier frames stay. The flat coding resets
    // the outcome, so the mismatch is noted again after it.
    blocks.resize(firstBlock);
    FrameOutcome fallback = encodeFlat(frameTarget, blocks, frame);
    fallback.simulationMismatch = true;
    return fallback;
}

// One flat block per sample, with nothing copied from elsewhere in the frame. A sample that no
// offset fits is still placed and emitted, so the blocks cover the whole frame.
FrameOutcome FrameEncoder::encodeFlat(const FrameTarget& frameTarget, BlockList& blocks, double* frame)
{
    start(frameTarget, blocks, frame);
    const std::size_t firstBlock = blocks.size();
    for (std::uint32_t position = 0; position < samplesPerFrame; ++position) {
        const Option flat = flatOption(position, 1, flatValues[0].data());
        if (!flat.feasible)
            outcome.withinTolerance = false;
        place(position, 1, flatValues[0].data());
        emit(flat, position + 1);
    }
    return finish(firstBlock, blocks);
}

} // namespace ZOLFencoding
