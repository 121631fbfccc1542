#include "tools/sample_synth.h"

#include <algorithm>
#include <cmath>

namespace zolfsample {

namespace {

// sin(2 pi t) for t in [0, 1), by folding onto [-pi/2, pi/2] and a Taylor
// polynomial: plain multiplications and additions, unlike the C library's
// sin, whose last bit may differ between versions.
double sineOfTurns(double t)
{
    double a = t < 0.5 ? t : t - 1.0;
    if (a > 0.25)
        a = 0.5 - a;
    else if (a < -0.25)
        a = -0.5 - a;
    const double x = a * 6.283185307179586;
    const double x2 = x * x;
    double p = -1.0 / 1307674368000.0;
    for (const double c : {1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0,
                           -1.0 / 6.0, 1.0})
        p = c + x2 * p;
    return x * p;
}

double fraction(double x) { return x - std::floor(x); }

double frequencyOf(int midiNote)
{
    constexpr double semitone = 1.0594630943592953;
    double f = 440.0;
    for (int m = 69; m < midiNote; ++m)
        f *= semitone;
    for (int m = 69; m > midiNote; --m)
        f /= semitone;
    return f;
}

// Adds one plucked note with a few harmonics to `out` from `start` for
// `length` samples; note 0 is a rest.
void addNote(std::vector<double>& out, std::size_t start, std::size_t length, int midiNote, double level,
             double sampleRate)
{
    if (midiNote == 0)
        return;
    constexpr double harmonics[] = {1.0, 0.5, 0.3, 0.15};
    constexpr std::size_t attack = 200;
    constexpr std::size_t release = 400;
    const double step = frequencyOf(midiNote) / sampleRate;
    double phase = 0.0;
    double decay = 1.0;
    for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
        double value = 0.0;
        for (std::size_t h = 0; h < 4; ++h)
            value += harmonics[h] * sineOfTurns(fraction(phase * static_cast<double>(h + 1)));
        double envelope = decay;
        if (i < attack)
            envelope *= static_cast<double>(i) / static_cast<double>(attack);
        if (length - i < release)
            envelope *= static_cast<double>(length - i) / static_cast<double>(release);
        out[start + i] += level * envelope * value;
        phase = fraction(phase + step);
        decay *= 0.99993;
    }
}

// Every prepared domain of one length in a frame, laid out as the decoder
// prepares them: pair averages, less their mean.
struct Domains {
    std::uint32_t length = 0;
    std::vector<double> values; // one run of `length` per start position
    std::vector<double> energy;
};

Domains prepareDomains(const std::vector<double>& x, std::uint32_t length)
{
    Domains domains;
    domains.length = length;
    const std::size_t starts = x.size() + 1 - 2 * length;
    domains.values.resize(starts * length);
    domains.energy.resize(starts);
    for (std::size_t p = 0; p < starts; ++p) {
        double* d = &domains.values[p * length];
        double sum = 0.0;
        for (std::uint32_t k = 0; k < length; ++k) {
            d[k] = (x[p + 2 * k] + x[p + 2 * k + 1]) * 0.5;
            sum = sum + d[k];
        }
        const double mean = sum / length;
        double energy = 0.0;
        for (std::uint32_t k = 0; k < length; ++k) {
            d[k] = d[k] - mean;
            energy += d[k] * d[k];
        }
        domains.energy[p] = energy;
    }
    return domains;
}

struct Fit {
    double error = 0.0;
    std::uint32_t start = 0;
    bool reversed = false;
    int scale = 0; // in 255ths
};

// The domain and scale that bring offset + scale x domain closest to the
// block, whose offset is its first sample.
Fit bestFit(const std::vector<double>& x, std::size_t block, const Domains& domains)
{
    const std::uint32_t length = domains.length;
    double target[8];
    double targetEnergy = 0.0;
    for (std::uint32_t k = 0; k < length; ++k) {
        target[k] = x[block + k] - x[block];
        targetEnergy += target[k] * target[k];
    }
    Fit best;
    best.error = targetEnergy;
    for (std::size_t p = 0; p < domains.energy.size(); ++p) {
        const double energy = domains.energy[p];
        if (energy <= 0.0)
            continue;
        const double* d = &domains.values[p * length];
        for (const bool reversed : {false, true}) {
            double cross = 0.0;
            for (std::uint32_t k = 0; k < length; ++k)
                cross += target[k] * d[reversed ? length - 1 - k : k];
            const double s = std::clamp(cross / energy, -1.0, 1.0);
            const double error = targetEnergy - 2.0 * s * cross + s * s * energy;
            if (error < best.error) {
                best.error = error;
                best.start = static_cast<std::uint32_t>(p);
                best.reversed = reversed;
                best.scale = static_cast<int>(std::lround(s * 255.0));
            }
        }
    }
    return best;
}

// A block whose samples stay within flatTolerance of its first one is flat.
// A fitted block is kept when its error stays within fitTolerance sample
// steps per sample (about 2% of full scale), and split otherwise: since a
// block's offset is its first sample and its domain has no mean, a steep
// slope needs short blocks, and the tolerance trades the sample's size
// against its accuracy at the base rate (about 22 dB here).
constexpr double flatTolerance = 24.0;
constexpr double fitTolerance = 600.0;

void fitBlock(const std::vector<double>& x, std::size_t block, unsigned exponent, const Domains* domains,
              std::vector<zolftest::BlockFields>& out)
{
    const std::uint32_t length = 1u << exponent;
    double deviation = 0.0;
    for (std::uint32_t k = 0; k < length; ++k)
        deviation = std::max(deviation, std::fabs(x[block + k] - x[block]));
    if (exponent == 0 || deviation <= flatTolerance) {
        out.push_back(zolftest::flatBlock(exponent));
        return;
    }
    const Fit fit = bestFit(x, block, domains[exponent]);
    if (fit.error <= fitTolerance * fitTolerance * length) {
        out.push_back(zolftest::transformedBlock(exponent, fit.start, fit.scale, fit.reversed));
        return;
    }
    fitBlock(x, block, exponent - 1, domains, out);
    fitBlock(x, block + length / 2, exponent - 1, domains, out);
}

} // namespace

std::vector<std::int32_t> synthesizeMelody(const SampleGeometry& geometry)
{
    // An A minor phrase in eighth notes over a bass line of half bars.
    constexpr int melody[] = {57, 60, 64, 69, 67, 64, 60, 0, 65, 62, 59, 62, 64, 60, 57, 57};
    constexpr int bass[] = {33, 36, 38, 40};
    const std::size_t total =
        std::size_t{geometry.superFrames} * geometry.framesPerSuperFrame * geometry.samplesPerFrame;
    const std::size_t eighth = total / 16;
    const double rate = geometry.sampleRate;

    std::vector<double> mix(total, 0.0);
    for (std::size_t i = 0; i < 16; ++i) {
        const bool tied = i + 1 < 16 && melody[i + 1] == melody[i];
        if (i > 0 && melody[i - 1] == melody[i])
            continue;
        addNote(mix, i * eighth, tied ? 2 * eighth : eighth, melody[i], 0.55, rate);
    }
    for (std::size_t i = 0; i < 4; ++i)
        addNote(mix, i * 4 * eighth, 4 * eighth, bass[i], 0.3, rate);

    std::vector<std::int32_t> samples(total);
    for (std::size_t i = 0; i < total; ++i)
        samples[i] = static_cast<std::int32_t>(std::lround(mix[i] * 14000.0));
    return samples;
}

std::vector<zolftest::BlockFields> fitFrame(const std::int32_t* frame, std::uint32_t samplesPerFrame)
{
    const std::vector<double> x(frame, frame + samplesPerFrame);
    Domains domains[4];
    for (unsigned exponent = 1; exponent < 4; ++exponent)
        domains[exponent] = prepareDomains(x, 1u << exponent);
    std::vector<zolftest::BlockFields> blocks;
    for (std::size_t block = 0; block < samplesPerFrame; block += 8)
        fitBlock(x, block, 3, domains, blocks);
    return blocks;
}

zolftest::ZolfFileLayout sampleStream(const SampleGeometry& geometry)
{
    zolftest::ZolfFileLayout fixture;
    fixture.sampleRate = geometry.sampleRate;
    fixture.bitsPerSample = 16;
    fixture.channels = 1;
    fixture.channelCount = 1;
    fixture.mixingMode = 2;
    fixture.framesPerSuperFrame = geometry.framesPerSuperFrame;
    fixture.samplesPerFrame = geometry.samplesPerFrame;
    fixture.domainPositionDivisor = 1;
    fixture.anchors = synthesizeMelody(geometry);

    const std::uint32_t n = geometry.samplesPerFrame;
    for (std::uint32_t k = 0; k < geometry.superFrames; ++k) {
        std::vector<zolftest::BlockFields> blocks;
        for (std::uint32_t f = 0; f < geometry.framesPerSuperFrame; ++f) {
            const std::size_t frameStart = (std::size_t{k} * geometry.framesPerSuperFrame + f) * n;
            const auto frameBlocks = fitFrame(&fixture.anchors[frameStart], n);
            blocks.insert(blocks.end(), frameBlocks.begin(), frameBlocks.end());
        }
        fixture.superFrames.push_back(zolftest::packSuperFrame({blocks}, 16));
    }
    return fixture;
}

} // namespace zolfsample
