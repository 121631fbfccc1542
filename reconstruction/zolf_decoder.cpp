#include "reconstruction/zolf_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "reconstruction/array_allocation.h"
#include "reconstruction/domain_position.h"

namespace ZOLFdecoding {

namespace {

using Transform = ZOLFdecoder::Transform;

// Reads a block's domain: pair averages into `averages`, summed by one
// accumulator in index order. Returns the mean.
template <std::uint32_t Length>
inline double averageDomain(const double* frame, const Transform& block, double* averages)
{
    const std::uint32_t n = Length != 0 ? Length : block.length;
    const double* source = frame + block.domainStart;
    double sum = 0.0;
    for (std::uint32_t k = 0; k < n; ++k) {
        const double average = (source[2 * k] + source[2 * k + 1]) * 0.5;
        averages[k] = average;
        sum = sum + average;
    }
    return sum / static_cast<double>(n);
}

// Writes a block from its domain's averages and mean: per sample the
// difference from the mean, times the scale, plus the offset, each rounded.
// With SSE2 two samples go through the same three operations side by side.
template <std::uint32_t Length>
inline void writeBlock(double* frame, const Transform& block, const double* averages, double mean)
{
    const std::uint32_t n = Length != 0 ? Length : block.length;
    const double scale = block.scale;
    const double offset = block.offset;
    double* target = frame + block.position;
    std::uint32_t k = 0;
#if defined(__SSE2__)
    const __m128d means = _mm_set1_pd(mean);
    const __m128d scales = _mm_set1_pd(scale);
    const __m128d offsets = _mm_set1_pd(offset);
    if (block.reversed) {
        for (; k + 2 <= n; k += 2) {
            const __m128d backwards = _mm_loadu_pd(averages + (n - 2 - k));
            const __m128d v = _mm_shuffle_pd(backwards, backwards, 1);
            _mm_storeu_pd(target + k, _mm_add_pd(_mm_mul_pd(_mm_sub_pd(v, means), scales), offsets));
        }
    } else {
        for (; k + 2 <= n; k += 2) {
            const __m128d v = _mm_loadu_pd(averages + k);
            _mm_storeu_pd(target + k, _mm_add_pd(_mm_mul_pd(_mm_sub_pd(v, means), scales), offsets));
        }
    }
#endif
    for (; k < n; ++k) {
        const double average = block.reversed ? averages[n - 1 - k] : averages[k];
        const double product = (average - mean) * scale;
        target[k] = product + offset;
    }
}

// One block. Length 0 stands for a length known only at run time; fixed
// lengths let the compiler unroll the loops and keep the averages on the
// stack.
template <std::uint32_t Length>
void refineOne(double* frame, const Transform* block, double* scratch)
{
    double fixed[Length != 0 ? Length : 1];
    double* averages = Length != 0 ? fixed : scratch;
    const double mean = averageDomain<Length>(frame, *block, averages);
    writeBlock<Length>(frame, *block, averages, mean);
}

// Two consecutive blocks, the second's domain clear of the first's samples:
// both domains are read before either block is written, with the two sums
// interleaved. Each sum still adds its own averages in index order; only the
// two independent chains of additions overlap in time.
template <std::uint32_t LengthA, std::uint32_t LengthB>
void refinePair(double* frame, const Transform* blocks, double* scratch)
{
    const Transform& first = blocks[0];
    const Transform& second = blocks[1];
    const std::uint32_t lengthA = LengthA != 0 ? LengthA : first.length;
    const std::uint32_t lengthB = LengthB != 0 ? LengthB : second.length;
    double fixedA[LengthA != 0 ? LengthA : 1];
    double fixedB[LengthB != 0 ? LengthB : 1];
    double* a = LengthA != 0 ? fixedA : scratch;
    double* b = LengthB != 0 ? fixedB : scratch + lengthA;
    const double* x = frame + first.domainStart;
    const double* y = frame + second.domainStart;
    const std::uint32_t common = lengthA < lengthB ? lengthA : lengthB;
    double sumA = 0.0;
    double sumB = 0.0;
#if defined(__SSE2__)
    // The two sums side by side in one register, lane 0 for the first block
    // and lane 1 for the second.
    const __m128d half = _mm_set1_pd(0.5);
    __m128d sums = _mm_setzero_pd();
    for (std::uint32_t k = 0; k < common; ++k) {
        const __m128d pairX = _mm_loadu_pd(x + 2 * k);
        const __m128d pairY = _mm_loadu_pd(y + 2 * k);
        const __m128d averages =
            _mm_mul_pd(_mm_add_pd(_mm_unpacklo_pd(pairX, pairY), _mm_unpackhi_pd(pairX, pairY)), half);
        _mm_storel_pd(a + k, averages);
        _mm_storeh_pd(b + k, averages);
        sums = _mm_add_pd(sums, averages);
    }
    sumA = _mm_cvtsd_f64(sums);
    sumB = _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
#else
    for (std::uint32_t k = 0; k < common; ++k) {
        const double averageA = (x[2 * k] + x[2 * k + 1]) * 0.5;
        const double averageB = (y[2 * k] + y[2 * k + 1]) * 0.5;
        a[k] = averageA;
        b[k] = averageB;
        sumA = sumA + averageA;
        sumB = sumB + averageB;
    }
#endif
    for (std::uint32_t k = common; k < lengthA; ++k) {
        const double average = (x[2 * k] + x[2 * k + 1]) * 0.5;
        a[k] = average;
        sumA = sumA + average;
    }
    for (std::uint32_t k = common; k < lengthB; ++k) {
        const double average = (y[2 * k] + y[2 * k + 1]) * 0.5;
        b[k] = average;
        sumB = sumB + average;
    }
    writeBlock<LengthA>(frame, first, a, sumA / static_cast<double>(lengthA));
    writeBlock<LengthB>(frame, second, b, sumB / static_cast<double>(lengthB));
}

// Kernels for lengths 2^0 to 2^7, which cover every block at factors up to
// 16; other lengths take the run-time kernels.
constexpr unsigned fixedLengths = 8;

int fixedLengthIndex(std::uint32_t length)
{
    if (length == 0 || (length & (length - 1)) != 0 || length >= 1u << fixedLengths)
        return -1;
    return std::countr_zero(length);
}

template <std::size_t... I>
constexpr std::array<ZOLFdecoder::Kernel, fixedLengths> oneKernels(std::index_sequence<I...>)
{
    return {&refineOne<1u << I>...};
}

template <std::uint32_t LengthA, std::size_t... I>
constexpr std::array<ZOLFdecoder::Kernel, fixedLengths> pairRow(std::index_sequence<I...>)
{
    return {&refinePair<LengthA, 1u << I>...};
}

template <std::size_t... I>
constexpr std::array<std::array<ZOLFdecoder::Kernel, fixedLengths>, fixedLengths> pairKernels(
    std::index_sequence<I...> sequence)
{
    return {pairRow<1u << I>(sequence)...};
}

constexpr auto singles = oneKernels(std::make_index_sequence<fixedLengths>());
constexpr auto pairs = pairKernels(std::make_index_sequence<fixedLengths>());

ZOLFdecoder::Kernel kernelForOne(std::uint32_t length)
{
    const int i = fixedLengthIndex(length);
    return i < 0 ? &refineOne<0> : singles[static_cast<std::size_t>(i)];
}

ZOLFdecoder::Kernel kernelForPair(std::uint32_t lengthA, std::uint32_t lengthB)
{
    const int a = fixedLengthIndex(lengthA);
    const int b = fixedLengthIndex(lengthB);
    if (a < 0 || b < 0)
        return &refinePair<0, 0>;
    return pairs[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

// The initial fill of one block with its offset.
inline void fillBlock(double* target, std::uint32_t length, double offset)
{
    std::uint32_t k = 0;
#if defined(__SSE2__)
    const __m128d offsets = _mm_set1_pd(offset);
    for (; k + 2 <= length; k += 2)
        _mm_storeu_pd(target + k, offsets);
#endif
    for (; k < length; ++k)
        target[k] = offset;
}

// The same fill where the frame holds at least `stretch` samples from
// `target` on: always `stretch` samples, an even number, however short the
// block, and the rest of a longer block after them. The blocks are filled in frame
// order, so what runs past this block is overwritten by the next ones; a
// loop whose trip count is the same for every block spares a mispredicted
// branch at the end of each.
inline void fillBlockStretched(double* target, std::uint32_t length, double offset, std::uint32_t stretch)
{
    std::uint32_t k = 0;
#if defined(__SSE2__)
    const __m128d offsets = _mm_set1_pd(offset);
    for (; k < stretch; k += 2)
        _mm_storeu_pd(target + k, offsets);
#else
    for (; k < stretch; ++k)
        target[k] = offset;
#endif
    for (; k < length; ++k)
        target[k] = offset;
}

} // namespace

ZOLFdecoder::ZOLFdecoder(std::uint32_t samplesPerFrame, std::uint32_t upsampleFactor,
                         std::uint32_t framesPerSuperFrame, std::uint32_t domainPositionDivisor)
    : samplesPerFrame(samplesPerFrame),
      upsampleFactor(upsampleFactor),
      framesPerSuperFrame(framesPerSuperFrame),
      domainPositionDivisor(domainPositionDivisor),
      items(samplesPerFrame * upsampleFactor, framesPerSuperFrame, samplesPerFrame),
      processor(samplesPerFrame * upsampleFactor),
      transforms(allocateArray<Transform>(samplesPerFrame)),
      steps(allocateArray<Step>(samplesPerFrame))
{
}

FrameStatus ZOLFdecoder::decodeFrame(double* frame, FractalItemContainer& container)
{
    const FrameStatus status = planFrame(frame, container);
    if (status != FrameStatus::ok)
        return status;
    for (int pass = 0; pass < passCount; ++pass)
        refinePass(frame);
    return FrameStatus::ok;
}

namespace {

// The decoder's own container holds nothing but FractalItem, so its items are
// read as that final class and their getters are inlined.
const FractalItem& itemAt(FractalItemContainer& container, std::uint32_t index)
{
    return static_cast<const FractalItem&>(*container.getItem(index));
}

} // namespace

// The passes trust the items: every block inside the frame, together
// covering it exactly, and every domain inside the frame. Checked once per
// frame here rather than per pass or per sample. The same walk makes the
// initial fill of each block found inside the frame (so a frame refused
// here may be left partly filled, never written outside) and copies the
// transformed blocks into the plan the passes run from.
FrameStatus ZOLFdecoder::planFrame(double* frame, FractalItemContainer& container)
{
    const std::uint32_t frameLength = getFrameLength();
    // The first of domainStart's two rounded steps, the same for every
    // block of the frame.
    const double quotient = static_cast<double>(upsampleFactor) / static_cast<double>(domainPositionDivisor);
    // Transformed blocks are at most 8 base-rate samples long.
    const std::uint32_t stretch = std::min(8 * upsampleFactor, frameLength) & ~1u;
    transformCount = 0;
    stepCount = 0;
    std::uint64_t cursor = 0;
    // Every block of a stream spans at least one base-rate sample, so a
    // frame has at most samplesPerFrame of them, one per slot of the plan
    // (and one per item of the decoder's own containers). More cannot tile it.
    const std::uint32_t count = container.getCount();
    if (count > samplesPerFrame)
        return FrameStatus::blocksDoNotTileFrame;
    for (std::uint32_t i = 0; i < count; ++i) {
        const FractalItem& item = itemAt(container, i);
        const std::uint32_t length = item.getLength();
        const auto position = static_cast<std::uint32_t>(cursor);
        cursor += length;
        if (cursor > frameLength)
            return FrameStatus::blocksDoNotTileFrame;
        const double offset = item.getOffset();
        if (position + std::uint64_t{stretch} <= frameLength)
            fillBlockStretched(frame + position, length, offset, stretch);
        else
            fillBlock(frame + position, length, offset);

        // Flat blocks take no place in the plan. Their slot is written all
        // the same and then reused, which spares a branch that goes either
        // way from block to block.
        const bool flat = item.isFlat();
        const double start = std::trunc(quotient * static_cast<double>(item.getDomainIndex()));
        if (!flat && !domainFitsFrame(start, length, frameLength))
            return FrameStatus::domainOutsideFrame;
        Transform& block = transforms[transformCount];
        block.offset = offset;
        block.scale = item.getScale();
        block.position = position;
        block.length = length;
        block.domainStart = flat ? 0 : static_cast<std::uint32_t>(start);
        block.reversed = item.isReversed();
        transformCount += !flat && length != 0 ? 1 : 0;
    }
    if (cursor != frameLength)
        return FrameStatus::blocksDoNotTileFrame;
    for (std::uint32_t t = 0; t < transformCount; ++t)
        planStep(t);
    return FrameStatus::ok;
}

// Adds the transform just planned to the steps: paired with the one before
// when that one is not paired yet and this domain lies clear of its samples,
// so that reading this domain before that block is written reads the same
// values. Otherwise a step of its own.
void ZOLFdecoder::planStep(std::uint32_t index)
{
    const Transform& block = transforms[index];
    if (stepCount > 0 && !steps[stepCount - 1].paired) {
        const Transform& previous = transforms[index - 1];
        const bool clear = block.domainStart + 2 * block.length <= previous.position ||
                           block.domainStart >= previous.position + previous.length;
        if (clear) {
            steps[stepCount - 1].run = kernelForPair(previous.length, block.length);
            steps[stepCount - 1].paired = true;
            return;
        }
    }
    steps[stepCount++] = Step{kernelForOne(block.length), index, false};
}

// One pass in block order, in place: later blocks see what earlier blocks of
// the same pass wrote. Flat blocks keep their initial fill.
void ZOLFdecoder::refinePass(double* frame)
{
    double* scratch = processor.getScratch();
    for (std::uint32_t i = 0; i < stepCount; ++i)
        steps[i].run(frame, &transforms[steps[i].first], scratch);
}

} // namespace ZOLFdecoding
