#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "encoder/audio_input.h"
#include "encoder/frame_encoder.h"
#include "format/code_byte.h"
#include "format/zolf_words.h"
#include "superframe/decoder_parameters.h"

namespace ZOLFencoding {

// What the user asks for; zeros pick the defaults.
struct EncodeSettings {
    std::uint32_t framesPerSuperFrame = 0;
    std::uint32_t samplesPerFrame = 0;
    std::uint32_t domainPositionDivisor = 0;
    int quality = 10;          // 0 to 10; 10 keeps every sample within one LSB
    bool lossless = false;     // bit-identical left and right at the base rate
    std::uint32_t baseRate = 0; // write the data chunk at this rate, fitting the items to the input
    unsigned threads = 0;      // 0: one per core
};

constexpr int maxQuality = 10;
constexpr std::uint32_t defaultFramesPerSuperFrame = 16;
constexpr std::uint32_t defaultSamplesPerFrame = 512;
// The ranges of the geometry a caller may choose, 1 up to these. Beyond the
// largest domain index as divisor, every index would start its domain
// within the frame's first sample.
constexpr std::uint32_t maxFramesPerSuperFrame = 1u << 20;
constexpr std::uint32_t maxSamplesPerFrame = 1u << 20;
constexpr std::uint32_t maxDomainPositionDivisor = zolf::maxDomainIndex;

// What the items of a stream are fitted to.
enum class StreamFit {
    // The input at the base rate, every sample within the tolerance; the
    // render at higher rates is whatever those items give.
    baseRate,
    // The input at the base rate within the tolerance, and a high-quality
    // resampling of it at fitFactor times the base rate: the render.
    render,
    // A master at fitFactor times the base rate; the data chunk is the
    // master resampled to the base rate.
    master,
};

// How an input becomes a stream: every number the encoder and the writer
// need, in stored units (the sample values of the data chunk).
struct StreamLayout {
    std::uint32_t bitsPerSample = 16; // stored width: 8, 16 or 32
    std::uint32_t channelCount = 1;
    std::uint32_t mixingMode = zolf::noMixing; // or zolf::midSideMixing
    std::uint32_t sampleRate = 0;     // of the data chunk
    std::uint32_t fitFactor = 1;      // the factor at which the items are fitted
    std::uint32_t inputFactor = 1;    // the input's rate over the base rate (a master's factor)
    std::uint32_t framesPerSuperFrame = defaultFramesPerSuperFrame;
    std::uint32_t samplesPerFrame = defaultSamplesPerFrame;
    std::uint32_t domainPositionDivisor = 1;

    int storedShift = 16;   // stored value = 32-bit input >> storedShift (+128 for 8-bit)
    double lsb = 1.0;       // stored units per input LSB
    StreamFit fit = StreamFit::baseRate;
    double tolerance = 1.0; // most a left or right sample may differ, stored units
    // Rate-distortion fits: squared error (stored units) per byte, set per
    // super-frame in proportion to the input's mean square there, within
    // lambdaMin ... lambdaMax (lambdaFor).
    double lambdaPerMeanSquare = 0.0;
    double lambdaMin = 0.0;
    double lambdaMax = 0.0;
    std::int32_t sampleMin = -32768;
    std::int32_t sampleMax = 32767;
    std::int32_t silence = 0;

    std::uint64_t contentFrames = 0; // base-rate samples per channel that carry input
    std::uint64_t inputFrames = 0;   // frames of the input, at its own rate
    std::uint64_t superFrames = 0;

    std::uint32_t bytesPerSample() const { return bitsPerSample / 8; }
    double lambdaFor(double meanSquare) const
    {
        return std::clamp(lambdaPerMeanSquare * meanSquare, lambdaMin, lambdaMax);
    }
    std::uint64_t samplesPerSuperFrame() const { return std::uint64_t{framesPerSuperFrame} * samplesPerFrame; }
    std::uint64_t paddedFrames() const { return superFrames * samplesPerSuperFrame(); }
    // Whether an input of this many frames (at its own rate) ends in the
    // last super-frame, as a recorded length must.
    bool endsInLastSuperFrame(std::uint64_t frames) const
    {
        const std::uint64_t base = (frames + inputFactor - 1) / inputFactor;
        return superFrames != 0 && base > (superFrames - 1) * samplesPerSuperFrame() && base <= paddedFrames();
    }
    // The most bytes the decoder accepts for one compressed super-frame at
    // every factor: the largest super-frame the geometry allows.
    std::uint64_t superFrameCapacity() const
    {
        ZOLFover::DecoderParameters p;
        p.framesPerSuperFrame = framesPerSuperFrame;
        p.samplesPerFrame = samplesPerFrame;
        p.bitsPerSample = bitsPerSample;
        p.upsampleFactor = 1;
        p.channelCount = channelCount;
        return ZOLFover::superFrameBufferBytes(p);
    }
    // The ZOLF chunk's words for this layout; word7 holds contentFrames,
    // saturated at 32 bits.
    zolf::ZolfWords zolfWords() const;
};

// Checks an input of `frames` frames and the settings against each other
// and against the decoder's limits at every factor up to
// zolf::highestDefaultOutputRate. Throws an EncodeError, which for the
// settings names the one at fault (EncodeError::Setting).
StreamLayout planStream(const AudioFormat& format, std::uint64_t frames, const EncodeSettings& settings);

inline StreamLayout planStream(const InputAudio& audio, const EncodeSettings& settings)
{
    return planStream(audio, audio.frames(), settings);
}

} // namespace ZOLFencoding
