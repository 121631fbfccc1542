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

SourceTargets::SourceTargets(const StreamLayout& layout)
    : layout(layout),
      factor(layout.fitFactor),
      filter(layout.fitFactor, layout.fit == StreamFit::master ? masterCompensation : renderCompensation)
{
}

std::uint64_t SourceTargets::contextFrames(const StreamLayout& layout)
{
    const std::uint64_t filtered = margin + BoxCompensation::halfWidth;
    return layout.fit == StreamFit::master ? filtered + margin : filtered;
}

void SourceTargets::make(SuperFrameSource& source) const
{
    if (layout.fit == StreamFit::master)
        makeMaster(source);
    else
        makeRender(source);
    source.context.clear();
    source.context.shrink_to_fit();
}

// The super-frame at base-rate frame `start`, from `values` (base-rate
// frames `from` on, as far as the filter reads past the margin or to the
// stream's end) box-compensated and upsampled over the super-frame and
// its margins.
std::vector<double> SourceTargets::upsampled(const std::vector<double>& values, std::uint64_t from,
                                             std::uint64_t start) const
{
    const std::uint64_t length = layout.samplesPerSuperFrame();
    const std::uint64_t end = layout.paddedFrames();
    const std::uint64_t first = start > margin ? start - margin : 0;
    const std::uint64_t last = std::min(end, start + length + margin);
    // The filter's output follows its input by halfWidth frames, the
    // stream's end (zeros after it) aside: output k is for frame from + k.
    BoxCompensation box = filter;
    std::vector<double> compensated;
    box.push(values.data(), values.size(), compensated);
    if (from + values.size() == end)
        box.finish(compensated);
    if (from > first || compensated.size() < last - from)
        throw std::logic_error("a source's context is shorter than its margins");
    Upsampler upsampler(factor, (last - first) * factor);
    upsampler.push(compensated.data() + (first - from), static_cast<std::size_t>(last - first));
    upsampler.finish();
    // The leading margin is pulled and dropped, the super-frame's own part
    // pulled straight into what is returned, the trailing margin left.
    std::vector<double> lead(static_cast<std::size_t>((start - first) * factor));
    std::vector<double> own(static_cast<std::size_t>(length * factor));
    if (upsampler.pull(lead.data(), lead.size()) != lead.size() ||
        upsampler.pull(own.data(), own.size()) != own.size())
        throw std::logic_error("a resampler gave fewer samples than its input holds");
    return own;
}

void SourceTargets::makeRender(SuperFrameSource& source) const
{
    source.render.resize(source.context.size());
    for (std::size_t c = 0; c < source.context.size(); ++c)
        source.render[c] = upsampled(source.context[c], source.contextStart, source.start);
}

// The data chunk's samples over the context, less one margin each side,
// give the super-frame's anchors and, less the master's block means, its
// mean correction.
void SourceTargets::makeMaster(SuperFrameSource& source) const
{
    const std::uint64_t length = layout.samplesPerSuperFrame();
    const std::uint64_t from = source.contextStart / factor; // base-rate frames from ... to - 1
    const std::uint64_t to = from + source.context[0].size() / factor;
    // The mismatch is wanted from `first` to `last`, as far as the filter reads.
    const std::uint64_t first = from == 0 ? 0 : from + margin;
    const std::uint64_t last = to == layout.paddedFrames() ? to : to - margin;
    if (first > source.start || last < source.start + length)
        throw std::logic_error("a master's context is shorter than its margins");
    const auto own = [&](const std::vector<double>& values) {
        const auto begin = values.begin() + static_cast<std::ptrdiff_t>(source.start - from);
        return std::vector<double>(begin, begin + static_cast<std::ptrdiff_t>(length));
    };
    // Channel 0 is the mid, whose samples go into the data chunk rounded
    // and clamped; channel 1 a stereo master's side, whose block means the
    // side's offsets hold to within the tolerance of its samples.
    for (std::size_t c = 0; c < source.context.size(); ++c) {
        const std::vector<double>& values = source.context[c];
        std::vector<double> resampled(static_cast<std::size_t>(to - from));
        Downsampler downsampler(factor, resampled.size());
        downsampler.push(values.data(), values.size());
        downsampler.finish();
        if (downsampler.pull(resampled.data(), resampled.size()) != resampled.size())
            throw std::logic_error("a resampler gave fewer samples than its input holds");
        std::vector<double> mismatch(static_cast<std::size_t>(last - first));
        if (c == 0)
            source.anchors.resize(static_cast<std::size_t>(length));
        for (std::uint64_t k = first; k < last; ++k) {
            double mean = resampled[k - from];
            if (c == 0) {
                mean = std::clamp(std::round(mean), static_cast<double>(layout.sampleMin),
                                  static_cast<double>(layout.sampleMax));
                if (k >= source.start && k < source.start + length)
                    source.anchors[k - source.start] = static_cast<std::int32_t>(mean);
            }
            double sum = 0.0;
            for (std::uint64_t i = (k - from) * factor; i < (k - from + 1) * factor; ++i)
                sum += values[i];
            mismatch[k - first] = mean - sum / static_cast<double>(factor);
        }
        (c == 0 ? source.meanCorrection : source.sideCorrection) = upsampled(mismatch, first, source.start);
        if (source.context.size() == 2)
            (c == 0 ? source.baseMid : source.baseSide) = own(resampled);
    }
}

SourceFeed::SourceFeed(AudioSource& input, const StreamLayout& layout)
    : input(input),
      layout(layout),
      length(static_cast<std::size_t>(layout.samplesPerSuperFrame() * layout.inputFactor)),
      block(length * layout.channelCount)
{
    if (layout.fit == StreamFit::master) {
        history.resize(layout.channelCount);
        targets = std::make_unique<SourceTargets>(layout);
    } else if (layout.fit == StreamFit::render) {
        history.resize(layout.channelCount);
        targets = std::make_unique<SourceTargets>(layout);
    }
}

// One super-frame of input in stored units; what a context may need of it
// goes on to the history.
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
    if (layout.fit == StreamFit::master) {
        for (std::size_t i = 0; i < length; ++i)
            history[0].push_back(channels == 2
                                     ? (static_cast<double>(source->channels[0][i]) + source->channels[1][i]) * 0.5
                                     : static_cast<double>(source->channels[0][i]));
        if (channels == 2)
            for (std::size_t i = 0; i < length; ++i)
                history[1].push_back((static_cast<double>(source->channels[0][i]) - source->channels[1][i]) * 0.5);
    } else {
        for (std::size_t c = 0; c < history.size(); ++c)
            history[c].insert(history[c].end(), source->channels[c].begin(), source->channels[c].end());
    }
    source->start = superFramesRead * layout.samplesPerSuperFrame();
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

// A source gets the input around it, reading ahead as far as it reaches;
// the history then keeps what the next source's context needs.
void SourceFeed::fillContext(SuperFrameSource& source)
{
    const std::uint64_t context = SourceTargets::contextFrames(layout);
    const std::uint64_t end = layout.paddedFrames();
    const std::uint64_t superFrame = layout.samplesPerSuperFrame();
    const std::uint64_t factor = layout.inputFactor;
    const std::uint64_t from = (source.start > context ? source.start - context : 0) * factor;
    const std::uint64_t to = std::min(end, source.start + superFrame + context) * factor;
    while (superFramesRead * length < to)
        readSuperFrame();
    source.targets = targets.get();
    source.contextStart = from;
    source.context.resize(history.size());
    for (std::size_t c = 0; c < history.size(); ++c) {
        const auto begin = history[c].begin() + static_cast<std::ptrdiff_t>(from - historyStart);
        source.context[c].assign(begin, begin + static_cast<std::ptrdiff_t>(to - from));
    }
    const std::uint64_t next = source.start + superFrame;
    const std::uint64_t kept = (next > context ? next - context : 0) * factor;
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
    if (pending.empty())
        readSuperFrame();
    SuperFrameSource& source = *pending.front();
    if (targets)
        fillContext(source);
    if (layout.fit != StreamFit::master)
        fillAnchors(source);
    std::unique_ptr<SuperFrameSource> out = std::move(pending.front());
    pending.pop_front();
    ++handedOut;
    return out;
}

} // namespace ZOLFencoding
