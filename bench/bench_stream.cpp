/*
 * Builds streams for timing a decoder without an encoder: synthesizeMidSide makes a signal, and
 * stereoStream wraps it in a file layout whose block parameters are pseudo-random. stereoStream
 * goes through super-frames, channels and frames in that order, asking drawBlock for blocks until
 * each frame is full. One generator serves the whole stream, so reordering the draws changes the
 * blocks that follow.
 */
#include "bench/bench_stream.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace zolfbench {

namespace {

// Takes the remainder of raw mt19937 output, a sequence the C++ standard fixes; the std
// distributions do not promise equal results across libraries. A bound of 0 yields 0 and does not
// advance the engine.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine(seed) {}
    std::uint32_t below(std::uint32_t bound) { return bound == 0 ? 0 : engine() % bound; }

private:
    std::mt19937 engine;
};

// Length exponents 0 to 3 in about 10%, 30%, 30% and 30% of the blocks.
unsigned drawExponent(Random& random)
{
    const std::uint32_t roll = random.below(10);
    return roll == 0 ? 0 : roll <= 3 ? 1 : roll <= 6 ? 2 : 3;
}

zolftest::BlockFields drawBlock(Random& random, const BenchStreamOptions& options, std::uint32_t room,
                              std::int32_t offset)
{
    unsigned exponent = drawExponent(random);
    // room must be at least 1, or the exponent would wrap below 0. With 3 samples left, a drawn
    // exponent of 3 drops to 1, a block of 2.
    while ((1u << exponent) > room)
        --exponent;
    const std::uint32_t length = 1u << exponent;
    if (random.below(8) == 0)
        return zolftest::flatBlock(exponent, offset);
    const std::uint32_t n = options.samplesPerFrame;
    // With 512 samples per frame, a length of 8 and a divisor of 4, the limit is (512 - 16) * 4 =
    // 1984. A frame must hold at least 2 * length samples, since the subtraction is unsigned.
    const std::uint32_t maxIndex = std::min<std::uint32_t>(2047, (n - 2 * length) * options.domainPositionDivisor);
    const std::uint32_t domainIndex = random.below(maxIndex + 1);
    const int scale = static_cast<int>(random.below(511)) - 255;
    const bool reversed = random.below(2) == 1;
    return zolftest::transformedBlock(exponent, domainIndex, scale, reversed, offset);
}

} // namespace

zolftest::ZolfFileLayout stereoStream(const std::vector<std::int32_t>& mid, const std::vector<std::int32_t>& side,
                                    const BenchStreamOptions& options)
{
    zolftest::ZolfFileLayout fixture;
    fixture.sampleRate = options.sampleRate;
    fixture.bitsPerSample = 16;
    fixture.channels = 1;
    fixture.channelCount = 2;
    fixture.mixingMode = 0;
    fixture.framesPerSuperFrame = options.framesPerSuperFrame;
    fixture.samplesPerFrame = options.samplesPerFrame;
    fixture.domainPositionDivisor = options.domainPositionDivisor;

    const std::size_t perSuperFrame = std::size_t{options.framesPerSuperFrame} * options.samplesPerFrame;
    // The division drops a partial super-frame, and the shorter channel sets the count, which
    // keeps the side index below in range. At the defaults, 10000 samples give 10000 / 4096 = 2
    // super-frames and 8192 anchors.
    const std::size_t superFrames = std::min(mid.size(), side.size()) / perSuperFrame;
    fixture.anchors.assign(mid.begin(), mid.begin() + static_cast<std::ptrdiff_t>(superFrames * perSuperFrame));

    Random random(options.seed);
    for (std::size_t k = 0; k < superFrames; ++k) {
        std::vector<std::vector<zolftest::BlockFields>> channels(2);
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::uint32_t frame = 0; frame < options.framesPerSuperFrame; ++frame) {
                const std::size_t frameStart = k * perSuperFrame + std::size_t{frame} * options.samplesPerFrame;
                for (std::uint32_t position = 0; position < options.samplesPerFrame;) {
                    const std::int32_t offset = c == 0 ? 0 : side[frameStart + position];
                    channels[c].push_back(drawBlock(random, options, options.samplesPerFrame - position, offset));
                    position += 1u << channels[c].back().exponent;
                }
            }
        }
        fixture.superFrames.push_back(zolftest::packSuperFrame(channels, 16));
    }
    return fixture;
}

void synthesizeMidSide(double seconds, std::uint32_t sampleRate, std::vector<std::int32_t>& mid,
                       std::vector<std::int32_t>& side)
{
    const auto count = static_cast<std::size_t>(seconds * sampleRate);
    mid.resize(count);
    side.resize(count);
    constexpr double tau = 6.283185307179586;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double chord = std::sin(tau * 220.0 * t) + 0.6 * std::sin(tau * 277.18 * t) +
                             0.5 * std::sin(tau * 329.63 * t);
        const double melody = std::sin(tau * (440.0 + 40.0 * std::sin(tau * 0.5 * t)) * t);
        const double left = 0.25 * chord + 0.35 * melody;
        const double right = 0.35 * chord + 0.25 * melody * std::sin(tau * 0.25 * t);
        // The chord is at most 2.1 and the melody at most 1, so mid stays within 0.3 * 2.1 + 0.3 =
        // 0.93 of full scale and needs no clipping.
        mid[i] = static_cast<std::int32_t>(std::lround((left + right) * 0.5 * 32767.0));
        side[i] = static_cast<std::int32_t>(std::lround((left - right) * 0.5 * 32767.0));
    }
}

} // namespace zolfbench
