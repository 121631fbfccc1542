#include "encoder/source_feed.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ZOLFencoding {

namespace {

// How far a render's target is compensated for its block means: all the
// way, the means leave no steps, whose images lie above the base rate's
// Nyquist frequency, but the target moves from the plain upsampling in the
// band (treble up to 3.7 dB louder at the Nyquist frequency), and a render
// is measured against that. Half of it keeps the images below those of a
// cubic resampler (sox rate -q) on the evaluation's music and speech and
// gains 0.2 to 0.7 dB against the plain upsampling (bench/hires_eval.sh).
constexpr double renderCompensation = 0.5;
// A master's mid channel gets all of it: the master's own content above the
// base rate's Nyquist frequency is what its render should have there, and
// nothing more.
constexpr double masterCompensation = 1.0;

} // namespace

SourceFeed::SourceFeed(AudioSource& input, const StreamLayout& layout)
    : input(input),
      layout(layout),
      length(static_cast<std::size_t>(layout.samplesPerSuperFrame() * layout.inputFactor)),
      block(length * layout.channelCount)
{
    if (layout.inputFactor > 1) {
        mid.resize(length);
        resampled.resize(static_cast<std::size_t>(layout.samplesPerSuperFrame()));
        downsampler = std::make_unique<Downsampler>(layout.inputFactor, layout.paddedFrames());
        correctionFilter = std::make_unique<BoxCompensation>(layout.inputFactor, masterCompensation);
        correctionUpsampler = std::make_unique<Upsampler>(layout.inputFactor, layout.paddedFrames() * layout.inputFactor);
        mismatch.resize(static_cast<std::size_t>(layout.samplesPerSuperFrame()));
    }
    if (layout.fit == StreamFit::render) {
        history.resize(layout.channelCount);
        targets = std::make_unique<RenderTargets>(layout);
    }
}

RenderTargets::RenderTargets(const StreamLayout& layout)
    : layout(layout), filter(layout.fitFactor, renderCompensation)
{
}

void RenderTargets::make(SuperFrameSource& source) const
{
    const std::uint64_t length = layout.samplesPerSuperFrame();
    const std::uint64_t end = layout.paddedFrames();
    const std::uint64_t factor = layout.fitFactor;
    // Resampled: frames first ... last - 1, the super-frame and its margins.
    const std::uint64_t first = source.start > margin ? source.start - margin : 0;
    const std::uint64_t last = std::min(end, source.start + length + margin);
    std::vector<double> compensated;
    std::vector<double> resampled(static_cast<std::size_t>((last - first) * factor));
    source.render.resize(source.context.size());
    for (std::size_t c = 0; c < source.context.size(); ++c) {
        const std::vector<double>& input = source.context[c];
        // The filter's output follows its input by halfWidth frames, the
        // stream's end (zeros after it) aside: output k is for frame
        // contextStart + k.
        BoxCompensation box = filter;
        compensated.clear();
        box.push(input.data(), input.size(), compensated);
        if (source.contextStart + input.size() == end)
            box.finish(compensated);
        if (compensated.size() < last - source.contextStart)
            throw std::logic_error("a render's context is shorter than its margins");
        Upsampler upsampler(layout.fitFactor, (last - first) * factor);
        upsampler.push(compensated.data() + (first - source.contextStart), static_cast<std::size_t>(last - first));
        upsampler.finish();
        if (upsampler.pull(resampled.data(), resampled.size()) != resampled.size())
            throw std::logic_error("a resampler gave fewer samples than its input holds");
        const auto from = resampled.begin() + static_cast<std::ptrdiff_t>((source.start - first) * factor);
        source.render[c].assign(from, from + static_cast<std::ptrdiff_t>(length * factor));
    }
    source.context.clear();
    source.context.shrink_to_fit();
}

// One super-frame of input in stored units; a master's mid channel goes on
// to the resampler.
void SourceFeed::readSuperFrame()
{
    const std::size_t channels = layout.channelCount;
    const std::uint64_t got = input.read(block.data(), length);
    read += got;
    auto source = std::make_unique<SuperFrameSource>();
    source->channels.assign(channels, std::vector<std::int32_t>(length, layout.silence));
    const std::int32_t unsignedOffset = layout.bitsPerSample == 8 ? 128 : 0;
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<std::int32_t>& out = source->channels[c];
        for (std::size_t i = 0; i < got; ++i)
            out[i] = (block[i * channels + c] >> layout.storedShift) + unsignedOffset;
    }
    if (downsampler) {
        for (std::size_t i = 0; i < length; ++i)
            mid[i] = channels == 2 ? (static_cast<double>(source->channels[0][i]) + source->channels[1][i]) * 0.5
                                   : static_cast<double>(source->channels[0][i]);
        downsampler->push(mid.data(), mid.size());
    }
    for (std::size_t c = 0; c < history.size(); ++c)
        history[c].insert(history[c].end(), source->channels[c].begin(), source->channels[c].end());
    source->start = superFramesRead * length;
    ++superFramesRead;
    pending.push_back(std::move(source));
}

// At the input rate the data chunk is the mid channel, (L + R) >> 1, or
// the first channel itself.
void SourceFeed::fillAnchors(SuperFrameSource& source)
{
    if (layout.channelCount == 2 && layout.mixingMode == zolf::midSideMixing) {
        source.anchors.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            source.anchors[i] = static_cast<std::int32_t>(
                (std::int64_t{source.channels[0][i]} + source.channels[1][i]) >> 1);
    } else {
        source.anchors = source.channels[0];
    }
}

// Fills `destination` from `stream`, reading on while the stream still
// waits for input, and ending the stream's input after the last
// super-frame.
void SourceFeed::pullAll(ResampledStream& stream, std::vector<double>& destination)
{
    std::size_t filled = 0;
    for (;;) {
        filled += stream.pull(destination.data() + filled, destination.size() - filled);
        if (filled == destination.size())
            return;
        if (superFramesRead < layout.superFrames) {
            readSuperFrame();
            continue;
        }
        if (inputEnded)
            throw std::logic_error("a resampler gave fewer samples than the stream holds");
        if (downsampler)
            downsampler->finish();
        inputEnded = true;
    }
}

// A master's data chunk: its mid channel resampled, rounded and clamped.
void SourceFeed::resampleAnchors(SuperFrameSource& source)
{
    pullAll(*downsampler, resampled);
    source.anchors.resize(resampled.size());
    for (std::size_t i = 0; i < resampled.size(); ++i)
        source.anchors[i] = static_cast<std::int32_t>(std::clamp(
            std::round(resampled[i]), static_cast<double>(layout.sampleMin), static_cast<double>(layout.sampleMax)));
}

// The source of a super-frame read but not yet handed out, reading up to it.
SuperFrameSource& SourceFeed::pendingSource(std::uint64_t superFrame)
{
    while (superFramesRead <= superFrame)
        readSuperFrame();
    return *pending[static_cast<std::size_t>(superFrame - handedOut)];
}

// Anchors are found in order, since a master's come from one resampler.
void SourceFeed::anchorUpTo(std::uint64_t superFrame)
{
    while (anchored <= superFrame) {
        SuperFrameSource& source = pendingSource(anchored);
        if (downsampler)
            resampleAnchors(source);
        else
            fillAnchors(source);
        ++anchored;
    }
}

// The next super-frame's mismatch between its anchors and the master's
// block means into the correction's filter; after the last, the end.
void SourceFeed::feedMeanCorrection()
{
    compensated.clear();
    if (correctionFed < layout.superFrames) {
        anchorUpTo(correctionFed);
        const SuperFrameSource& source = pendingSource(correctionFed);
        const std::size_t factor = layout.inputFactor;
        for (std::size_t k = 0; k < mismatch.size(); ++k) {
            double sum = 0.0;
            for (std::size_t i = k * factor; i < (k + 1) * factor; ++i)
                sum += source.channels.size() == 2
                           ? (static_cast<double>(source.channels[0][i]) + source.channels[1][i]) * 0.5
                           : static_cast<double>(source.channels[0][i]);
            mismatch[k] = static_cast<double>(source.anchors[k]) - sum / static_cast<double>(factor);
        }
        correctionFilter->push(mismatch.data(), mismatch.size(), compensated);
        correctionUpsampler->push(compensated.data(), compensated.size());
        ++correctionFed;
        return;
    }
    if (correctionEnded)
        throw std::logic_error("the mean correction gave fewer samples than the stream holds");
    correctionFilter->finish(compensated);
    correctionUpsampler->push(compensated.data(), compensated.size());
    correctionUpsampler->finish();
    correctionEnded = true;
}

void SourceFeed::fillMeanCorrection(SuperFrameSource& source)
{
    source.meanCorrection.resize(static_cast<std::size_t>(layout.samplesPerSuperFrame() * layout.inputFactor));
    std::size_t filled = 0;
    for (;;) {
        filled += correctionUpsampler->pull(source.meanCorrection.data() + filled,
                                            source.meanCorrection.size() - filled);
        if (filled == source.meanCorrection.size())
            return;
        feedMeanCorrection();
    }
}

// A render's source gets the input around it, reading ahead as far as it
// reaches; the history then keeps what the next source's context needs.
void SourceFeed::fillContext(SuperFrameSource& source)
{
    const std::uint64_t end = layout.paddedFrames();
    const std::uint64_t from = source.start > RenderTargets::context ? source.start - RenderTargets::context : 0;
    const std::uint64_t to = std::min(end, source.start + length + RenderTargets::context);
    while (superFramesRead * length < to)
        readSuperFrame();
    source.targets = targets.get();
    source.contextStart = from;
    source.context.resize(history.size());
    for (std::size_t c = 0; c < history.size(); ++c) {
        const auto begin = history[c].begin() + static_cast<std::ptrdiff_t>(from - historyStart);
        source.context[c].assign(begin, begin + static_cast<std::ptrdiff_t>(to - from));
    }
    const std::uint64_t next = source.start + length;
    const std::uint64_t kept = next > RenderTargets::context ? next - RenderTargets::context : 0;
    if (kept > historyStart) {
        for (std::vector<double>& channel : history)
            channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(kept - historyStart));
        historyStart = kept;
    }
}

std::unique_ptr<SuperFrameSource> SourceFeed::next()
{
    if (handedOut >= layout.superFrames)
        return nullptr;
    anchorUpTo(handedOut);
    SuperFrameSource& source = pendingSource(handedOut);
    if (correctionUpsampler)
        fillMeanCorrection(source);
    if (!history.empty())
        fillContext(source);
    std::unique_ptr<SuperFrameSource> out = std::move(pending.front());
    pending.pop_front();
    ++handedOut;
    return out;
}

} // namespace ZOLFencoding
