#include "encoder/superframe_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "encoder/superframe_packer.h"

namespace ZOLFencoding {

SuperFrameStats& SuperFrameStats::operator+=(const SuperFrameStats& other)
{
    flatBlocks += other.flatBlocks;
    transformedBlocks += other.transformedBlocks;
    flatFallbacks += other.flatFallbacks;
    simulationMismatches += other.simulationMismatches;
    toleranceMisses += other.toleranceMisses;
    squaredError += other.squaredError;
    return *this;
}

namespace {

// Where the pool of smooth domains is worth its time (60 % more coding at
// x4): a render fitted at x8 or more (rates of 24 kHz and below, whose
// content reaches their Nyquist frequency) gains 0.3 to 0.7 dB by it, one
// at x4 under 0.3 dB; a master at x4 (176.4 kHz over 44.1 kHz) 1 dB, at x2
// nothing (bench/hires_eval.sh).
bool smoothDomainsAt(const StreamLayout& layout)
{
    return layout.fitFactor >= (layout.fit == StreamFit::master ? 4u : 8u);
}

} // namespace

SuperFrameEncoder::SuperFrameEncoder(const StreamLayout& layout)
    : layout(layout), frameLength(layout.samplesPerFrame * layout.fitFactor)
{
    // Base-rate fits search within a tolerance; renders and masters fit a collage.
    if (layout.fit == StreamFit::baseRate)
        encoder.emplace(layout.samplesPerFrame, layout.domainPositionDivisor, layout.bytesPerSample(),
                        SearchSettings{});
    else
        renderEncoder.emplace(layout.samplesPerFrame, layout.fitFactor, layout.domainPositionDivisor,
                              layout.bytesPerSample(), renderWindow, smoothDomainsAt(layout));
    for (int c = 0; c < 2; ++c) {
        centre[c].resize(frameLength);
        low[c].resize(frameLength);
        high[c].resize(frameLength);
        decoded[c].resize(frameLength);
    }
    for (auto* v : {&leftLow, &leftHigh, &rightLow, &rightHigh})
        v->resize(frameLength);
    for (int c = 0; c < 2; ++c) {
        offsetLow[c].resize(layout.samplesPerFrame);
        offsetHigh[c].resize(layout.samplesPerFrame);
    }
}

// Of the input's samples about silence, in stored units.
double SuperFrameEncoder::meanSquare(const SuperFrameSource& source) const
{
    double sum = 0.0;
    std::size_t count = 0;
    for (const std::vector<std::int32_t>& channel : source.channels) {
        for (const std::int32_t v : channel) {
            const double level = static_cast<double>(v) - static_cast<double>(layout.silence);
            sum += level * level;
        }
        count += channel.size();
    }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

void SuperFrameEncoder::count(const FrameOutcome& outcome, SuperFrameStats& stats)
{
    stats.simulationMismatches += outcome.simulationMismatch ? 1 : 0;
    stats.toleranceMisses += outcome.withinTolerance ? 0 : 1;
    stats.squaredError += outcome.error;
}

// Base-rate fitting within a tolerance. A mid/side pair is coded mid first;
// the side is then fitted to what the mid decodes to, so that left = mid +
// side and right = mid - side land within the tolerance of the input.
void SuperFrameEncoder::encodeToleranceFrame(const SuperFrameSource& source, std::size_t base,
                                             std::vector<BlockList>& channels, SuperFrameStats& stats)
{
    const double t = layout.tolerance;
    FrameTarget first;
    first.anchors = source.anchors.data() + base;
    first.offsetMin = layout.sampleMin;
    first.offsetMax = layout.sampleMax;
    const std::int32_t* x0 = source.channels[0].data() + base;

    if (layout.channelCount == 1 || layout.mixingMode != zolf::midSideMixing) {
        for (std::uint32_t k = 0; k < frameLength; ++k) {
            centre[0][k] = static_cast<double>(x0[k]);
            low[0][k] = centre[0][k] - t;
            high[0][k] = centre[0][k] + t;
        }
        first.centre = centre[0].data();
        first.low = low[0].data();
        first.high = high[0].data();
        count(encoder->encode(first, channels[0], decoded[0].data()), stats);
        if (layout.channelCount == 1)
            return;
        // Left and right coded apart: the right channel stores its offsets.
        const std::int32_t* x1 = source.channels[1].data() + base;
        for (std::uint32_t k = 0; k < frameLength; ++k) {
            centre[1][k] = static_cast<double>(x1[k]);
            low[1][k] = centre[1][k] - t;
            high[1][k] = centre[1][k] + t;
        }
        FrameTarget second = first;
        second.anchors = nullptr;
        second.centre = centre[1].data();
        second.low = low[1].data();
        second.high = high[1].data();
        count(encoder->encode(second, channels[1], decoded[1].data()), stats);
        return;
    }

    const std::int32_t* x1 = source.channels[1].data() + base;
    for (std::uint32_t k = 0; k < frameLength; ++k) {
        const double l = static_cast<double>(x0[k]);
        const double r = static_cast<double>(x1[k]);
        centre[0][k] = (l + r) * 0.5;
        low[0][k] = centre[0][k] - t * 0.5;
        high[0][k] = centre[0][k] + t * 0.5;
        leftLow[k] = l - t;
        leftHigh[k] = l + t;
        rightLow[k] = r - t;
        rightHigh[k] = r + t;
    }
    first.centre = centre[0].data();
    first.low = low[0].data();
    first.high = high[0].data();
    // Keeps room for an integer side under every transformed mid value.
    first.transformedMargin = t / 64.0;
    count(encoder->encode(first, channels[0], decoded[0].data()), stats);

    const double* mid = decoded[0].data();
    for (std::uint32_t k = 0; k < frameLength; ++k) {
        low[1][k] = std::max(leftLow[k] - mid[k], mid[k] - rightHigh[k]);
        high[1][k] = std::min(leftHigh[k] - mid[k], mid[k] - rightLow[k]);
        centre[1][k] = (low[1][k] + high[1][k]) * 0.5;
    }
    FrameTarget second = first;
    second.anchors = nullptr;
    second.transformedMargin = 0.0;
    second.centre = centre[1].data();
    second.low = low[1].data();
    second.high = high[1].data();
    second.mid = mid;
    second.leftLow = leftLow.data();
    second.leftHigh = leftHigh.data();
    second.rightLow = rightLow.data();
    second.rightHigh = rightHigh.data();
    count(encoder->encode(second, channels[1], decoded[1].data()), stats);
}

// Rate-distortion targets of the frame at `base`: each channel fitted to
// its centre, channel 0 with the data chunk's samples as offsets.
void SuperFrameEncoder::fittingTargets(const SuperFrameSource& source, std::size_t base, FrameTarget* target)
{
    for (std::uint32_t c = 0; c < layout.channelCount; ++c) {
        target[c].centre = centre[c].data();
        target[c].offsetMin = layout.sampleMin;
        target[c].offsetMax = layout.sampleMax;
    }
    target[0].anchors = source.anchors.data() + base;
}

// Fitting to a master at fitFactor times the base rate: least squared error
// plus lambda per byte, with lambda raised until the frame fits its share
// of the super-frame's size limit.
void SuperFrameEncoder::encodeMasterFrame(const SuperFrameSource& source, std::size_t base,
                                          std::vector<BlockList>& channels, SuperFrameStats& stats)
{
    const std::size_t first = base * layout.fitFactor;
    const std::int32_t* x0 = source.channels[0].data() + first;
    const std::int32_t* x1 = layout.channelCount == 2 ? source.channels[1].data() + first : nullptr;
    const double* correction = source.meanCorrection.empty() ? nullptr : source.meanCorrection.data() + first;
    for (std::uint32_t k = 0; k < frameLength; ++k) {
        if (x1 == nullptr) {
            centre[0][k] = static_cast<double>(x0[k]);
        } else {
            const double l = static_cast<double>(x0[k]);
            const double r = static_cast<double>(x1[k]);
            centre[0][k] = (l + r) * 0.5;
            centre[1][k] = (l - r) * 0.5;
        }
        if (correction != nullptr)
            centre[0][k] += correction[k];
        if (x1 != nullptr && !source.sideCorrection.empty())
            centre[1][k] += source.sideCorrection[first + k];
    }
    FrameTarget target[2];
    fittingTargets(source, base, target);
    // Left = data + side and right = data - side at the base rate stay
    // within the tolerance of the master resampled there, as the default
    // mode keeps them to its input: the side's offsets are held to that.
    if (x1 != nullptr && !source.baseSide.empty()) {
        const double t = layout.tolerance;
        for (std::uint32_t k = 0; k < layout.samplesPerFrame; ++k) {
            const double data = static_cast<double>(source.anchors[base + k]);
            const double left = source.baseMid[base + k] + source.baseSide[base + k];
            const double right = source.baseMid[base + k] - source.baseSide[base + k];
            offsetLow[1][k] = std::max(left - t - data, data - right - t);
            offsetHigh[1][k] = std::min(left + t - data, data - right + t);
        }
        target[1].offsetLow = offsetLow[1].data();
        target[1].offsetHigh = offsetHigh[1].data();
    }

    const std::uint64_t budget = layout.superFrameCapacity() / layout.framesPerSuperFrame;
    std::vector<std::size_t> marks;
    for (const BlockList& list : channels)
        marks.push_back(list.size());
    // Each attempt doubles lambda; this many reach any error scale of
    // 32-bit samples before the frame is coded flat.
    constexpr int maxAttempts = 70;
    double lambda = std::max(this->lambda, lambdaStart);
    for (int attempt = 0;; ++attempt) {
        FrameOutcome outcomes[2];
        std::uint64_t bytes = 0;
        for (std::uint32_t c = 0; c < layout.channelCount; ++c) {
            channels[c].resize(marks[c]);
            target[c].lambda = lambda;
            outcomes[c] = attempt < maxAttempts ? renderEncoder->encode(target[c], channels[c], decoded[c].data())
                                       : renderEncoder->encodeFlat(target[c], channels[c], decoded[c].data());
            bytes += outcomes[c].bytes;
        }
        if (bytes <= budget || attempt >= maxAttempts) {
            if (attempt >= maxAttempts)
                ++stats.flatFallbacks;
            for (std::uint32_t c = 0; c < layout.channelCount; ++c) {
                outcomes[c].withinTolerance = true;
                count(outcomes[c], stats);
            }
            // The next frame most likely needs about the same.
            lambdaStart = lambda * 0.7;
            return;
        }
        lambda = lambda * 2.0 + layout.lsb * layout.lsb;
    }
}

// The render: least squared error against the input resampled to the
// fitting rate, plus lambda per byte, while every block's offset keeps the
// base rate within the tolerance. A mid/side pair is coded mid first; the
// side's offsets then keep left = mid + side and right = mid - side within
// the tolerance of the input, given the mid's decoded base rate.
void SuperFrameEncoder::encodeRenderFrame(const SuperFrameSource& source, std::size_t base,
                                          std::vector<BlockList>& channels, SuperFrameStats& stats)
{
    const double t = layout.tolerance;
    const std::uint32_t n = layout.samplesPerFrame;
    const std::size_t first = base * layout.fitFactor;
    const std::int32_t* x0 = source.channels[0].data() + base;
    const std::int32_t* x1 = layout.channelCount == 2 ? source.channels[1].data() + base : nullptr;
    const double* r0 = source.render[0].data() + first;
    const double* r1 = layout.channelCount == 2 ? source.render[1].data() + first : nullptr;
    const bool midSide = x1 != nullptr && layout.mixingMode == zolf::midSideMixing;

    FrameTarget target[2];
    fittingTargets(source, base, target);
    for (std::uint32_t c = 0; c < layout.channelCount; ++c) {
        target[c].offsetLow = offsetLow[c].data();
        target[c].offsetHigh = offsetHigh[c].data();
        target[c].lambda = lambda;
    }
    for (std::uint32_t k = 0; k < frameLength; ++k) {
        centre[0][k] = midSide ? (r0[k] + r1[k]) * 0.5 : r0[k];
        if (x1 != nullptr)
            centre[1][k] = midSide ? (r0[k] - r1[k]) * 0.5 : r1[k];
    }
    // The mid keeps within half the tolerance of (L + R) / 2, which leaves
    // an integer side for every sample.
    for (std::uint32_t k = 0; k < n; ++k) {
        const double c = midSide ? (static_cast<double>(x0[k]) + x1[k]) * 0.5 : static_cast<double>(x0[k]);
        const double allowed = midSide ? t * 0.5 : t;
        offsetLow[0][k] = c - allowed;
        offsetHigh[0][k] = c + allowed;
    }
    const std::size_t midMark = channels[0].size();
    FrameOutcome midOutcome = renderEncoder->encode(target[0], channels[0], decoded[0].data());
    if (x1 == nullptr) {
        count(midOutcome, stats);
        return;
    }

    if (midSide)
        weighSide(r0, r1);
    if (midSide) {
        const double* baseMid = renderEncoder->getBaseFrame();
        for (std::uint32_t k = 0; k < n; ++k) {
            const double l = static_cast<double>(x0[k]);
            const double r = static_cast<double>(x1[k]);
            const double m = baseMid[k];
            offsetLow[1][k] = std::max(l - t - m, m - r - t);
            offsetHigh[1][k] = std::min(l + t - m, m - r + t);
        }
    } else {
        for (std::uint32_t k = 0; k < n; ++k) {
            offsetLow[1][k] = static_cast<double>(x1[k]) - t;
            offsetHigh[1][k] = static_cast<double>(x1[k]) + t;
        }
    }
    const std::size_t sideMark = channels[1].size();
    FrameOutcome sideOutcome = renderEncoder->encode(target[1], channels[1], decoded[1].data());
    if (midSide)
        refitUnlikePair(r0, r1, target, channels, midMark, sideMark, midOutcome, sideOutcome);
    count(midOutcome, stats);
    count(sideOutcome, stats);
}

// Left and right errors of the decoded pair, each against its channel's
// energy in the frame (one LSB RMS at least).
std::pair<double, double> SuperFrameEncoder::relativeErrors(const double* left, const double* right) const
{
    // The weights are the inverse energies, scaled alike.
    const auto [leftWeight, rightWeight] = channelWeights(left, right);
    double leftError = 0.0;
    double rightError = 0.0;
    for (std::uint32_t k = 0; k < frameLength; ++k) {
        const double m = decoded[0][k];
        const double s = decoded[1][k];
        leftError += (m + s - left[k]) * (m + s - left[k]);
        rightError += (m - s - right[k]) * (m - s - right[k]);
    }
    return {leftError * leftWeight, rightError * rightWeight};
}

// Where one channel's relative error is more than twice the other's, it is
// carrying the other's: the mid is fitted again to what, beside the
// decoded side, weighs both channels' errors as weighSide does, and the
// side again to that mid; kept when the sum of the relative errors falls.
// On white noise beside pink noise the pink channel comes to within 0.5 dB
// of itself coded alone (1.1 dB without), at the cost of coding such
// frames twice.
void SuperFrameEncoder::refitUnlikePair(const double* left, const double* right, const FrameTarget* target,
                                        std::vector<BlockList>& channels, std::size_t midMark, std::size_t sideMark,
                                        FrameOutcome& midOutcome, FrameOutcome& sideOutcome)
{
    const auto [leftBefore, rightBefore] = relativeErrors(left, right);
    if (std::max(leftBefore, rightBefore) <= 2.0 * std::min(leftBefore, rightBefore))
        return;
    const BlockList midBlocks(channels[0].begin() + static_cast<std::ptrdiff_t>(midMark), channels[0].end());
    const BlockList sideBlocks(channels[1].begin() + static_cast<std::ptrdiff_t>(sideMark), channels[1].end());
    keptFrame[0] = decoded[0];
    keptFrame[1] = decoded[1];
    // The mid that best serves both channels beside this side, with the
    // weights of weighSide.
    const auto [leftWeight, rightWeight] = channelWeights(left, right);
    for (std::uint32_t k = 0; k < frameLength; ++k)
        centre[0][k] = leftWeight * (left[k] - decoded[1][k]) + rightWeight * (right[k] + decoded[1][k]);
    channels[0].resize(midMark);
    const FrameOutcome mid = renderEncoder->encode(target[0], channels[0], decoded[0].data());
    weighSide(left, right);
    channels[1].resize(sideMark);
    const FrameOutcome side = renderEncoder->encode(target[1], channels[1], decoded[1].data());
    const auto [leftAfter, rightAfter] = relativeErrors(left, right);
    if (leftAfter + rightAfter < leftBefore + rightBefore && side.withinTolerance) {
        midOutcome = mid;
        sideOutcome = side;
        return;
    }
    channels[0].resize(midMark);
    channels[0].insert(channels[0].end(), midBlocks.begin(), midBlocks.end());
    channels[1].resize(sideMark);
    channels[1].insert(channels[1].end(), sideBlocks.begin(), sideBlocks.end());
    decoded[0] = keptFrame[0];
    decoded[1] = keptFrame[1];
}

// Per channel 1 / its energy in the frame (one LSB RMS at least, which
// keeps a silent channel's finite), scaled so that the two add up to 1.
std::pair<double, double> SuperFrameEncoder::channelWeights(const double* left, const double* right) const
{
    const double floor = static_cast<double>(frameLength) * layout.lsb * layout.lsb;
    double leftEnergy = floor;
    double rightEnergy = floor;
    for (std::uint32_t k = 0; k < frameLength; ++k) {
        leftEnergy += left[k] * left[k];
        rightEnergy += right[k] * right[k];
    }
    return {rightEnergy / (leftEnergy + rightEnergy), leftEnergy / (leftEnergy + rightEnergy)};
}

// The side's target given the decoded mid: left = mid + side and right =
// mid - side, each error weighed by 1 / its channel's energy in the frame,
// so that the quieter channel's error counts as much relative to it as the
// louder one's. (L - R) / 2, the side of equal weights, leaves the mid's
// error in both channels alike, and a quiet channel beside a loud one got
// the loud one's: pink noise beside white noise rendered 3.6 dB below
// itself coded alone at x4, 1.1 dB this way (bench/hires_eval.sh).
void SuperFrameEncoder::weighSide(const double* left, const double* right)
{
    const auto [leftWeight, rightWeight] = channelWeights(left, right);
    const double* mid = decoded[0].data();
    for (std::uint32_t k = 0; k < frameLength; ++k)
        centre[1][k] = leftWeight * (left[k] - mid[k]) + rightWeight * (mid[k] - right[k]);
}

std::vector<std::uint8_t> SuperFrameEncoder::encode(const SuperFrameSource& source, SuperFrameStats& stats)
{
    lambda = layout.lambdaFor(meanSquare(source));
    lambdaStart = lambda;
    std::vector<BlockList> channels(layout.channelCount);
    for (BlockList& list : channels)
        list.reserve(layout.samplesPerSuperFrame());
    for (std::uint32_t j = 0; j < layout.framesPerSuperFrame; ++j) {
        const std::size_t base = std::size_t{j} * layout.samplesPerFrame;
        if (layout.fit == StreamFit::baseRate)
            encodeToleranceFrame(source, base, channels, stats);
        else if (layout.fit == StreamFit::render)
            encodeRenderFrame(source, base, channels, stats);
        else
            encodeMasterFrame(source, base, channels, stats);
    }
    for (const BlockList& list : channels)
        for (const Block& block : list)
            ++(block.flat ? stats.flatBlocks : stats.transformedBlocks);
    std::vector<std::uint8_t> bytes = packSuperFrame(channels, layout.bytesPerSample());
    if (bytes.size() > layout.superFrameCapacity())
        throw std::logic_error("a super-frame outgrew the decoder's buffer");
    return bytes;
}

} // namespace ZOLFencoding
