// The default encode renders the high rate as an upsampling of its input,
// not as a hold. Checked on small inputs with wide margins, so that a
// regression is caught; the figures themselves come from the benchmark
// (bench/hires_eval.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "encoder/encoder.h"
#include "encoder/resampler.h"
#include "format/little_endian.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using namespace ZOLFencoding;

std::uint32_t factor = 4;
std::size_t frames = 44100;

// A second of a chord of decaying partials in stereo, 16-bit; by default
// up to 13.2 kHz at 44.1 kHz.
InputAudio chord(std::uint32_t rate = 44100,
                 std::vector<double> partials = {220.0, 330.0, 1320.0, 4950.0, 8800.0, 13200.0})
{
    InputAudio audio;
    audio.channels = 2;
    audio.sampleRate = rate;
    audio.sourceBits = 16;
    frames = rate;
    audio.samples.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < 2; ++c) {
            double v = 0.0;
            for (std::size_t p = 0; p < partials.size(); ++p)
                v += 0.12 * std::sin(2 * M_PI * partials[p] * (1.0 + 0.002 * c) * t + static_cast<double>(p)) *
                     std::exp(-t * (0.5 + static_cast<double>(p)));
            audio.samples[i * 2 + c] = static_cast<std::int32_t>(std::lround(v * 32767.0)) * 65536;
        }
    }
    return audio;
}

// Left and right of the render at `factor` as 32-bit samples.
std::vector<std::vector<double>> render(const InputAudio& audio)
{
    MemorySink sink;
    encodeAudio(audio, EncodeSettings{}, sink);
    const auto file = zolftest::writeTempFile(sink.getBytes(), "render.wav");
    const zolftest::Bytes bytes = zolftest::decodeAll(file, factor, 16, 32, 1 << 16);
    const std::size_t n = static_cast<std::size_t>(audio.channels);
    std::vector<std::vector<double>> channels(n, std::vector<double>(bytes.size() / (4 * n)));
    for (std::size_t i = 0; i < bytes.size() / (4 * n); ++i)
        for (std::size_t c = 0; c < n; ++c)
            channels[c][i] =
                static_cast<double>(static_cast<std::int32_t>(zolf::loadU32(bytes.data() + 4 * (n * i + c))));
    return channels;
}

// The input as the encoder's own target sees it: libsoxr's x4, delayed to
// the blocks' centres, at the 32-bit scale.
std::vector<double> reference(const InputAudio& audio, int channel)
{
    std::vector<double> input(frames);
    for (std::size_t i = 0; i < frames; ++i)
        input[i] = static_cast<double>(audio.samples[i * static_cast<std::size_t>(audio.channels) + channel]);
    Upsampler upsampler(factor, frames * factor);
    upsampler.push(input.data(), input.size());
    upsampler.finish();
    std::vector<double> output(frames * factor);
    upsampler.pull(output.data(), output.size());
    return output;
}

double snr(const std::vector<double>& reference, const std::vector<double>& test)
{
    double signal = 0.0, error = 0.0;
    for (std::size_t i = 1000; i + 1000 < reference.size(); ++i) {
        signal += reference[i] * reference[i];
        error += (test[i] - reference[i]) * (test[i] - reference[i]);
    }
    return 10.0 * std::log10(signal / error);
}

// A hold of the same input, the render the encoder used to give.
std::vector<double> hold(const InputAudio& audio, int channel)
{
    std::vector<double> out(frames * factor);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<double>(audio.samples[(i / factor) * 2 + channel]);
    return out;
}

// Linear interpolation between the samples, each placed at its block's
// centre: the least a render must beat to be worth having.
std::vector<double> linear(const InputAudio& audio, int channel)
{
    std::vector<double> out(frames * factor);
    const double centre = (factor - 1) / 2.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double at = std::max(0.0, (static_cast<double>(i) - centre) / factor);
        const auto k = std::min(static_cast<std::size_t>(at), frames - 2);
        const double f = std::min(at - static_cast<double>(k), 1.0);
        out[i] = (1.0 - f) * audio.samples[k * 2 + channel] + f * audio.samples[(k + 1) * 2 + channel];
    }
    return out;
}

// Energy above the base rate's Nyquist frequency against the energy below:
// what is left after the signal's band below it, found by resampling to the
// base rate and back (both placing samples at the blocks' centres), is
// taken away.
double imageLevel(const std::vector<double>& high)
{
    const std::vector<double> base = downsample(high, factor);
    Upsampler upsampler(factor, high.size());
    upsampler.push(base.data(), base.size());
    upsampler.finish();
    std::vector<double> band(high.size());
    upsampler.pull(band.data(), band.size());
    double below = 0.0, above = 0.0;
    for (std::size_t i = 1000; i + 1000 < high.size(); ++i) {
        below += band[i] * band[i];
        above += (high[i] - band[i]) * (high[i] - band[i]);
    }
    return 10.0 * std::log10(above / below);
}

TEST(RenderQuality, IsAnUpsamplingWithoutImages)
{
    factor = 4;
    const InputAudio audio = chord();
    const auto rendered = render(audio);
    ASSERT_EQ(rendered[0].size(), frames * factor);
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> target = reference(audio, c);
        const double ours = snr(target, rendered[c]);
        const double held = snr(target, hold(audio, c));
        const double interpolated = snr(target, linear(audio, c));
        // On this chord: hold 15.5 dB, linear interpolation 21.7 dB, render 27.5 dB.
        EXPECT_GT(ours, interpolated + 3.0) << "channel " << c << ": render " << ours << " dB, linear " << interpolated;
        EXPECT_GT(ours, held + 6.0) << "channel " << c << ": render " << ours << " dB, hold " << held << " dB";
        // Above the base Nyquist frequency: hold -15.6 dB, linear -28.8 dB,
        // render -41.3 dB.
        const double images = imageLevel(rendered[c]);
        const double linearImages = imageLevel(linear(audio, c));
        EXPECT_LT(images, linearImages - 8.0) << "channel " << c << ": render " << images << " dB, linear "
                                              << linearImages << " dB";
    }
}

// Where the content reaches up to the base rate's Nyquist frequency, the
// domains around a block wiggle and the render has to find smooth ones
// elsewhere in the frame (DomainPool); without them it fell below linear
// interpolation (espeak-ng speech at 22.05 kHz: 24.8 dB at x8, linear 26.4).
TEST(RenderQuality, HoldsWhereContentReachesTheBaseNyquistFrequency)
{
    struct Case {
        std::uint32_t rate;
        std::uint32_t factor;
        std::vector<double> partials;
    };
    const Case cases[] = {
        {22050, 8, {180.0, 950.0, 3100.0, 6700.0, 9100.0}},
        {8000, 16, {150.0, 600.0, 1900.0, 2900.0, 3500.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        factor = c.factor;
        const InputAudio audio = chord(c.rate, c.partials);
        const auto rendered = render(audio);
        ASSERT_EQ(rendered[0].size(), frames * factor);
        for (int channel = 0; channel < 2; ++channel) {
            const double ours = snr(reference(audio, channel), rendered[channel]);
            const double interpolated = snr(reference(audio, channel), linear(audio, channel));
            EXPECT_GT(ours, interpolated + 3.0) << "channel " << channel << ": render " << ours << " dB, linear "
                                                << interpolated << " dB";
        }
    }
}

// One channel of a pair, left and right unlike: the left white noise, the
// right a chord at half its level. The mid's error lands in both channels;
// the side (and, where one channel carries the other's error, the mid
// again) is fitted so that the quiet one keeps most of what it renders
// when coded alone: 24.3 dB beside the noise, 27.7 alone; with the side
// (L - R) / 2 it was 14.9.
TEST(RenderQuality, AChannelKeepsItsRenderBesideAnUnlikeOne)
{
    factor = 4;
    const InputAudio chordPair = chord();
    InputAudio pair = chordPair;
    InputAudio alone = chordPair;
    alone.channels = 1;
    alone.samples.resize(frames);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.5;
        pair.samples[i * 2] = static_cast<std::int32_t>(std::lround(noise * 32767.0)) * 65536;
        pair.samples[i * 2 + 1] = chordPair.samples[i * 2 + 1] / 2 / 65536 * 65536;
        alone.samples[i] = pair.samples[i * 2 + 1];
    }
    const double inPair = snr(reference(pair, 1), render(pair)[1]);
    const double coded = snr(reference(alone, 0), render(alone)[0]);
    EXPECT_GT(inPair, coded - 5.0) << "beside noise " << inPair << " dB, alone " << coded << " dB";
}

// A stereo master's left and right at the base rate are the master
// resampled there, within the tolerance, as the default mode keeps them to
// its input: the data chunk holds the mid, and the side's offsets are held
// to the side resampled. Left and right differ by partials above the base
// Nyquist frequency, which the side's block means alone would alias (up
// to 2400 LSB of 16 bits on a MIDI master before).
TEST(RenderQuality, AMastersLeftAndRightAtTheBaseRateAreTheMasterResampled)
{
    constexpr std::uint32_t masterRate = 88200;
    constexpr std::size_t masterFrames = 44100;
    InputAudio master;
    master.channels = 2;
    master.sampleRate = masterRate;
    master.sourceBits = 24;
    master.samples.resize(masterFrames * 2);
    std::vector<double> channel[2];
    for (int c = 0; c < 2; ++c)
        channel[c].resize(masterFrames);
    for (std::size_t i = 0; i < masterFrames; ++i) {
        const double t = static_cast<double>(i) / masterRate;
        const double tone = 0.3 * std::sin(2 * M_PI * 1000.0 * t) + 0.1 * std::sin(2 * M_PI * 15000.0 * t);
        const double ultrasonic = 0.1 * std::sin(2 * M_PI * 30000.0 * t);
        for (int c = 0; c < 2; ++c) {
            const double v = c == 0 ? tone + ultrasonic : tone - ultrasonic;
            master.samples[i * 2 + c] = static_cast<std::int32_t>(std::lround(v * 8388607.0)) * 256;
            channel[c][i] = static_cast<double>(master.samples[i * 2 + c]);
        }
    }
    EncodeSettings settings;
    settings.baseRate = masterRate / 2;
    MemorySink sink;
    encodeAudio(master, settings, sink);
    const auto file = zolftest::writeTempFile(sink.getBytes(), "master.wav");
    const zolftest::Bytes bytes = zolftest::decodeAll(file, 1, 32, 32, 1 << 16);
    ASSERT_EQ(bytes.size(), masterFrames / 2 * 8);
    for (int c = 0; c < 2; ++c) {
        // The stream goes on in silence to the end of its last super-frame,
        // and so does the resampler here.
        std::vector<double> padded = channel[c];
        padded.resize(masterFrames + 8192, 0.0);
        std::vector<double> resampled = downsample(padded, 2);
        resampled.resize(masterFrames / 2);
        double largest = 0.0;
        for (std::size_t k = 0; k < resampled.size(); ++k) {
            const auto decoded = static_cast<std::int32_t>(zolf::loadU32(bytes.data() + 8 * k + 4 * c));
            largest = std::max(largest, std::fabs(static_cast<double>(decoded) - resampled[k]));
        }
        // One LSB of 24 bits, 256 at the 32-bit scale, and the data chunk's
        // rounding below it.
        EXPECT_LE(largest, 256.0 + 1.0) << "channel " << c;
    }
}

} // namespace
