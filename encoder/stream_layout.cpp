#include "encoder/stream_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "encoder/encode_error.h"
#include "encoder/zolf_writer.h"
#include "format/output_defaults.h"
#include "stream/decoder_factory.h"

namespace ZOLFencoding {

namespace {

using Setting = EncodeError::Setting;

bool isPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The header the writer will produce, as far as the decoder's limits see it.
StreamHeader headerFor(const StreamLayout& layout)
{
    StreamHeader header;
    header.formatTag = zolf::pcmFormatTag;
    header.channels = 1;
    header.sampleRate = layout.sampleRate;
    header.bitsPerSample = static_cast<std::uint16_t>(layout.bitsPerSample);
    header.blockAlign = static_cast<std::uint16_t>(layout.bytesPerSample());
    header.dataSize =
        static_cast<std::uint32_t>(zolf::declaredDataSize(layout.paddedFrames() * layout.bytesPerSample()));
    header.zolfWords = layout.zolfWords();
    header.valid = 1;
    return header;
}

// "frames per super-frame x samples per frame (16 x 512)", as planned.
std::string frameSizeOf(const StreamLayout& layout)
{
    return "frames per super-frame x samples per frame (" + std::to_string(layout.framesPerSuperFrame) + " x " +
           std::to_string(layout.samplesPerFrame) + ")";
}

std::string baseRateOf(std::uint32_t rate) { return "a base rate of " + std::to_string(rate) + " Hz"; }

// Frames too large for the decoder or the encoder, blamed on what chose
// them: the caller's frames per super-frame and samples per frame, or the
// base rate, or else the input's own rate. A low rate is fitted and
// decoded at up to 2^17 times itself (up to 192 kHz), so each of its
// default frames is that much longer.
EncodeError tooLarge(const StreamLayout& layout, const EncodeSettings& settings, const std::string& where)
{
    if (settings.framesPerSuperFrame != 0 || settings.samplesPerFrame != 0)
        return EncodeError(Setting::frameSize, frameSizeOf(layout), " is too large " + where);
    if (settings.baseRate != 0)
        return EncodeError(Setting::baseRate, baseRateOf(settings.baseRate),
                           " is too low: its frames are too large " + where);
    return EncodeError(EncodeError::Kind::badInput,
                       std::to_string(layout.sampleRate) + " Hz is too low a rate to code: its frames are too large " +
                           where);
}

void checkDecoderLimits(const StreamLayout& layout, const EncodeSettings& settings)
{
    const StreamHeader header = headerFor(layout);
    const std::uint32_t outputBytes = zolf::outputBytesPerSample(static_cast<int>(layout.bitsPerSample), 32);
    for (std::uint64_t factor = 1; factor == 1 || layout.sampleRate * factor <= zolf::highestDefaultOutputRate;
         factor *= 2) {
        const auto parameters =
            zolf::decoderParametersFor(header, static_cast<std::uint32_t>(factor), layout.bitsPerSample);
        const zolf::OpenFault fault = zolf::checkDecoderGeometry(header, parameters, outputBytes);
        if (fault != zolf::OpenFault::none)
            throw tooLarge(layout, settings,
                           "for the decoder at " + std::to_string(layout.sampleRate * factor) + " Hz (" +
                               std::string(zolf::describeOpenFault(fault)) + ")");
    }
}

// The encoder's memory follows the samples it fits at the fitting rate: a
// worker's frame encoder takes about 150 bytes for each sample of a frame,
// and each super-frame on its way holds its render (or master) and the
// resamplers' output for it. These bounds keep one frame near 40 MB and
// the window of super-frames, with the workers it allows, within a few
// hundred MB; a 1 Hz input, fitted at 131072 Hz, would otherwise take
// gigabytes for a frame of 256 samples.
constexpr std::uint64_t maxFittedFrameSamples = std::uint64_t{1} << 18;
constexpr std::uint64_t maxFittedSuperFrameSamples = std::uint64_t{1} << 22; // over its channels

void checkEncoderLimits(const StreamLayout& layout, const EncodeSettings& settings)
{
    const std::uint64_t frame = std::uint64_t{layout.samplesPerFrame} * layout.fitFactor;
    const std::uint64_t superFrame = layout.samplesPerSuperFrame() * layout.fitFactor * layout.channelCount;
    const std::string at =
        "for the encoder at " + std::to_string(std::uint64_t{layout.sampleRate} * layout.fitFactor) + " Hz (";
    if (frame > maxFittedFrameSamples)
        throw tooLarge(layout, settings,
                       at + std::to_string(frame) + " samples a frame, more than " +
                           std::to_string(maxFittedFrameSamples) + ")");
    if (superFrame > maxFittedSuperFrameSamples)
        throw tooLarge(layout, settings,
                       at + std::to_string(superFrame) + " samples a super-frame over its channels, more than " +
                           std::to_string(maxFittedSuperFrameSamples) + ")");
}

// Rate and distortion: a byte is worth lambda of squared error (summed over
// a block's output samples). lambda is 1e-5 times the input's mean square
// over the super-frame, within 16 to 1024 input LSBs squared (times the
// tolerance's steps squared): 16 for passages below about -28 dBFS RMS,
// 1024 from about -10 dBFS. With a fixed lambda, quiet recordings would keep
// holds where loud ones get shapes; this way the render's error follows the
// level, and a quiet voice gets images as low as loud music does.
constexpr double lambdaPerMeanSquare = 1e-5;
constexpr double lowestLambda = 16.0;
constexpr double highestLambda = 1024.0;

// The factor the render is fitted at: that of the highest rate up to the
// decoder's default highest one, where players render.
std::uint32_t renderFactor(std::uint32_t sampleRate) { return zolf::factorsUpToDefaultRate(sampleRate).back(); }

std::uint64_t divideRoundingUp(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The padding after the input fills the last super-frame. Keeping the
// number of super-frames the input needs, each holds as few frames as will
// do, so the padding is less than a frame per super-frame; an input shorter
// than a frame makes the one frame as short as the input.
void shortenToFit(StreamLayout& layout)
{
    if (layout.contentFrames == 0)
        return;
    const std::uint64_t frames = divideRoundingUp(layout.contentFrames, layout.samplesPerFrame);
    const std::uint64_t superFrames = divideRoundingUp(frames, layout.framesPerSuperFrame);
    layout.framesPerSuperFrame = static_cast<std::uint32_t>(divideRoundingUp(frames, superFrames));
    if (frames == 1)
        layout.samplesPerFrame =
            static_cast<std::uint32_t>(std::max<std::uint64_t>(layout.contentFrames, 2));
}

// Each number the caller chose, within its own range (0: the default).
void checkRanges(const EncodeSettings& settings)
{
    const auto outOfRange = [](Setting setting, const std::string& named, std::uint64_t highest,
                               std::uint64_t value) {
        return EncodeError(setting, named,
                           " must be at most " + std::to_string(highest) + ", not " + std::to_string(value));
    };
    if (settings.quality < 0 || settings.quality > maxQuality)
        throw EncodeError(Setting::quality, "quality",
                          " must be 0 to " + std::to_string(maxQuality) + ", not " + std::to_string(settings.quality));
    if (settings.framesPerSuperFrame > maxFramesPerSuperFrame)
        throw outOfRange(Setting::framesPerSuperFrame, "frames per super-frame", maxFramesPerSuperFrame,
                         settings.framesPerSuperFrame);
    if (settings.samplesPerFrame > maxSamplesPerFrame)
        throw outOfRange(Setting::samplesPerFrame, "samples per frame", maxSamplesPerFrame, settings.samplesPerFrame);
    if (settings.domainPositionDivisor > maxDomainPositionDivisor)
        throw outOfRange(Setting::domainPositionDivisor, "the domain position divisor", maxDomainPositionDivisor,
                         settings.domainPositionDivisor);
}

// A master is coded at a base rate its own rate is 2, 4, 8... times, and
// renders at its own rate, at most the decoder's highest.
void checkBaseRate(std::uint32_t inputRate, std::uint32_t baseRate)
{
    if (inputRate <= baseRate || inputRate % baseRate != 0 || !isPowerOfTwo(inputRate / baseRate))
        throw EncodeError(Setting::baseRate, baseRateOf(baseRate),
                          " needs an input at 2, 4, 8... times it, not at " + std::to_string(inputRate) + " Hz");
    if (inputRate > zolf::highestDefaultOutputRate)
        throw EncodeError(Setting::baseRate, baseRateOf(baseRate),
                          " makes a master of the input, whose " + std::to_string(inputRate) +
                              " Hz is above the decoder's highest rate, " +
                              std::to_string(zolf::highestDefaultOutputRate) + " Hz");
}

} // namespace

StreamLayout planStream(const AudioFormat& audio, std::uint64_t inputFrames, const EncodeSettings& settings)
{
    if (audio.channels < 1 || audio.channels > 2)
        throw EncodeError(EncodeError::Kind::badInput,
                          std::to_string(audio.channels) +
                              " channels: a ZOLF stream holds one channel or a stereo pair; mix down to stereo first");
    checkRanges(settings);
    if (settings.lossless && settings.baseRate != 0)
        throw EncodeError(Setting::lossless, "lossless",
                          " keeps the input rate: it cannot be combined with a base rate");

    StreamLayout layout;
    layout.channelCount = static_cast<std::uint32_t>(audio.channels);
    layout.sampleRate = audio.sampleRate;
    if (settings.baseRate != 0) {
        checkBaseRate(audio.sampleRate, settings.baseRate);
        layout.sampleRate = settings.baseRate;
        layout.fitFactor = audio.sampleRate / settings.baseRate;
        layout.inputFactor = layout.fitFactor;
        layout.fit = StreamFit::master;
    } else {
        layout.fitFactor = renderFactor(audio.sampleRate);
        layout.fit = layout.fitFactor > 1 ? StreamFit::render : StreamFit::baseRate;
    }

    // Width: 8-bit mono stays 8-bit; 8-bit stereo is stored as 16-bit,
    // since an unsigned 8-bit side channel cannot be negative; 24-bit and
    // floating point become 32-bit.
    const int bits = audio.sourceBits;
    if (bits == 8 && layout.channelCount == 1) {
        layout.bitsPerSample = 8;
        layout.storedShift = 24;
        layout.sampleMin = 0;
        layout.sampleMax = 255;
        layout.silence = 128;
    } else if (bits <= 16) {
        layout.bitsPerSample = 16;
        layout.storedShift = 16;
        layout.lsb = bits == 8 ? 256.0 : 1.0;
    } else {
        layout.bitsPerSample = 32;
        layout.storedShift = 0;
        layout.sampleMin = INT32_MIN;
        layout.sampleMax = INT32_MAX;
        layout.lsb = bits == 24 ? 256.0 : 1.0;
    }

    layout.mixingMode = layout.channelCount == 2 && !settings.lossless ? zolf::midSideMixing : zolf::noMixing;
    const double steps = std::ldexp(1.0, maxQuality - settings.quality);
    layout.tolerance = settings.lossless ? 0.0 : layout.lsb * steps;
    const double unit = layout.lsb * layout.lsb * steps * steps;
    layout.lambdaPerMeanSquare = lambdaPerMeanSquare * steps * steps;
    layout.lambdaMin = lowestLambda * unit;
    layout.lambdaMax = highestLambda * unit;

    layout.framesPerSuperFrame =
        settings.framesPerSuperFrame != 0 ? settings.framesPerSuperFrame : defaultFramesPerSuperFrame;
    layout.samplesPerFrame = settings.samplesPerFrame != 0 ? settings.samplesPerFrame : defaultSamplesPerFrame;
    layout.domainPositionDivisor = settings.domainPositionDivisor != 0 ? settings.domainPositionDivisor
                                                                        : std::min<std::uint32_t>(layout.fitFactor, 2);
    if (layout.samplesPerSuperFrame() < 2)
        throw EncodeError(Setting::frameSize, frameSizeOf(layout), " must be at least 2");
    if (layout.samplesPerSuperFrame() > UINT32_MAX)
        throw EncodeError(Setting::frameSize, frameSizeOf(layout), " must fit in 32 bits");

    layout.inputFrames = inputFrames;
    layout.contentFrames = (inputFrames + layout.inputFactor - 1) / layout.inputFactor;
    shortenToFit(layout);
    layout.superFrames = (layout.contentFrames + layout.samplesPerSuperFrame() - 1) / layout.samplesPerSuperFrame();

    // The decoder positions the file with signed 32-bit offsets. Refused
    // here: a stream whose super-frames would need more than a stored
    // sample's bytes per sample and channel on average; the writer refuses
    // one that actually passes 2 GiB.
    const std::uint64_t likely = ZolfFilePositions(layout).findStart +
                                 layout.paddedFrames() * layout.channelCount * layout.bytesPerSample();
    if (likely > INT32_MAX)
        throw streamTooLong();
    checkDecoderLimits(layout, settings);
    checkEncoderLimits(layout, settings);
    return layout;
}

zolf::ZolfWords StreamLayout::zolfWords() const
{
    zolf::ZolfWords words{};
    words[zolf::framesPerSuperFrameWord] = framesPerSuperFrame;
    words[zolf::samplesPerFrameWord] = samplesPerFrame;
    words[zolf::domainPositionDivisorWord] = domainPositionDivisor;
    words[zolf::channelCountWord] = channelCount;
    words[zolf::mixingModeWord] = mixingMode;
    words[zolf::word7] = static_cast<std::uint32_t>(std::min<std::uint64_t>(contentFrames, UINT32_MAX));
    return words;
}

} // namespace ZOLFencoding
