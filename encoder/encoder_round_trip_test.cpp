// Streams coded from a table of signals decode through the player's own
// handle operations at every factor, without a fault, and within the
// fidelity the coding was asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "encoder/encoder.h"
#include "stream/decoder_handle.h"
#include "stream/stream_description.h"
#include "superframe/azolf_over.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using namespace ZOLFencoding;

enum class Signal { silence, square, noise, sweep, chord };

// Interleaved samples at the full 32-bit scale of an input of `bits`.
InputAudio makeAudio(Signal signal, int channels, int bits, std::uint64_t frames, std::uint32_t seed = 7)
{
    InputAudio audio;
    audio.channels = channels;
    audio.sampleRate = 44100;
    audio.sourceBits = bits;
    audio.samples.resize(static_cast<std::size_t>(frames) * channels);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    const int shift = 32 - bits;
    // The largest positive level at this depth: 32767 for 16 bits, where the shift is 16, and
    // 2147483647 for 32 bits, where it is 0.
    const double top = std::ldexp(1.0, bits - 1) - 1.0;
    for (std::uint64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / 44100.0;
            double v = 0.0;
            switch (signal) {
            case Signal::silence: v = 0.0; break;
            // The sign flips every 60 samples in the first channel and every 73 in the second, so
            // the channels drift apart and differ in most places.
            case Signal::square: v = ((i / (60 + 13 * c)) % 2 == 0) ? 1.0 : -1.0; break;
            case Signal::noise: v = std::uniform_real_distribution<double>(-1.0, 1.0)(random); break;
            // The phase grows with the square of t, so the frequency heard is 100 + 8000 * t Hz:
            // it climbs from 100 Hz to about 1730 Hz over 9000 frames. The channel number shifts
            // the phase.
            case Signal::sweep: v = 0.8 * std::sin(2 * M_PI * (100.0 + 4000.0 * t) * t + c); break;
            case Signal::chord:
                v = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.3 * std::sin(2 * M_PI * 331 * t + c) +
                    0.2 * std::sin(2 * M_PI * 1250 * t);
                break;
            }
            const auto level = static_cast<std::int64_t>(std::llround(v * top));
            const std::int64_t clamped = std::clamp<std::int64_t>(level, -static_cast<std::int64_t>(top) - 1,
                                                                  static_cast<std::int64_t>(top));
            // The shift is done on an unsigned value because the level may be negative. At 16
            // bits, -32767 becomes 0xFFFF8001 and then 0x80010000.
            audio.samples[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(clamped) << shift);
        }
    }
    return audio;
}

// What one decoding run produced. `opened` tells a file that was refused from one that opened and
// gave no bytes.
struct Decoded {
    std::vector<std::uint8_t> bytes;
    ZOLFover::DecodeFault fault = ZOLFover::DecodeFault::none;
    bool opened = false;
};

// Reads through the handle until a negative count ends the loop. A handle that stays null is
// reported by `opened`, and there is then nothing to close.
Decoded decodeStream(const std::filesystem::path& file, int factor, int bits, int outputBits)
{
    Decoded result;
    IReader* handle = nullptr;
    openDecoder(file, factor, bits, outputBits, &handle);
    if (handle == nullptr)
        return result;
    result.opened = true;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const int got = readDecoder(buffer.data(), static_cast<int>(buffer.size()), handle);
        if (got < 0)
            break;
        result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + got);
    }
    // The fault has to be fetched before the handle is closed. For any other kind of reader it
    // stays `none`, which the round-trip test does not accept.
    if (auto* decoder = dynamic_cast<ZOLFover::AZOLFover*>(handle))
        result.fault = decoder->getLastFault();
    closeDecoder(handle);
    return result;
}

// Reads one little-endian sample; `index` counts samples over all channels, not frames. Bytes 01
// 80 at 16 bits make 0x8001, which the cast turns into -32767, while 8-bit samples stay unsigned
// from 0 to 255. The top byte at 32 bits is widened to unsigned first, so that its shift does not
// run into the sign bit of an int.
std::int64_t sampleAt(const std::vector<std::uint8_t>& bytes, std::size_t index, int bits)
{
    const std::uint8_t* p = bytes.data() + index * (bits / 8);
    switch (bits) {
    case 8: return p[0];
    case 16: return static_cast<std::int16_t>(p[0] | p[1] << 8);
    default: return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    }
}

// One signal with its coding settings. `bits` is the depth of the input, which may be less than
// the width stored in the stream.
struct RoundTrip {
    const char* name;
    Signal signal;
    int channels;
    int bits;
    std::uint64_t frames;
    int quality;
    bool lossless;
    std::uint32_t framesPerSuperFrame;
    std::uint32_t samplesPerFrame;
};

class EncoderRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(EncoderRoundTrip, DecodesEverywhereWithinTheQualityAsked)
{
    const RoundTrip& c = GetParam();
    const InputAudio audio = makeAudio(c.signal, c.channels, c.bits, c.frames);
    EncodeSettings settings;
    settings.quality = c.quality;
    settings.lossless = c.lossless;
    settings.framesPerSuperFrame = c.framesPerSuperFrame;
    settings.samplesPerFrame = c.samplesPerFrame;
    settings.threads = 2;
    MemorySink sink;
    const EncodeSummary summary = encodeAudio(audio, settings, sink);
    const StreamLayout& layout = summary.layout;
    // Both counters are the encoder's own account of the coding; the decoding below checks the
    // result independently.
    EXPECT_EQ(summary.stats.simulationMismatches, 0u);
    EXPECT_EQ(summary.stats.toleranceMisses, 0u);
    EXPECT_EQ(sink.getBytes().size(), summary.fileBytes);
    const auto file = zolftest::writeTempFile(sink.getBytes(), std::string(c.name) + ".wav");

    const StreamDescription description = probeStream(file);
    ASSERT_EQ(description.isZolf, 1);
    EXPECT_EQ(description.channels, 1);
    EXPECT_EQ(description.blockAlign, static_cast<int>(layout.bytesPerSample()));
    EXPECT_EQ(description.zolfWords[zolf::channelCountWord], static_cast<std::uint32_t>(c.channels));
    EXPECT_EQ(description.zolfWords[zolf::mixingModeWord], c.channels == 2 && !c.lossless ? 0u : 2u);

    const int bits = static_cast<int>(layout.bitsPerSample);
    const std::uint64_t perSuperFrame = layout.samplesPerSuperFrame();
    for (int factor = 1; factor <= 16; factor *= 2) {
        const Decoded decoded = decodeStream(file, factor, bits, bits);
        ASSERT_TRUE(decoded.opened) << "factor " << factor;
        // Reaching the end is itself reported as a fault, so this value is the good outcome and
        // `none` would be a failure.
        EXPECT_EQ(decoded.fault, ZOLFover::DecodeFault::endOfStream) << "factor " << factor;
        // The recorded length ends the output: the padding is not played.
        EXPECT_EQ(decoded.bytes.size(), c.frames * factor * layout.channelCount * (bits / 8)) << "factor " << factor;
        // The same as requiring the super-frames to hold at least c.frames samples.
        EXPECT_GT(layout.superFrames * perSuperFrame, c.frames - 1);
        // Only at factor 1 does each output sample correspond to one input sample, so higher
        // factors are checked for length and fault alone.
        if (factor != 1)
            continue;

        // Input in stored units: 8-bit mono as unsigned bytes, 8-bit stereo
        // widened to 16 bits, 24-bit widened to 32.
        const double allowed = c.lossless ? 0.0 : layout.lsb * std::ldexp(1.0, maxQuality - c.quality);
        for (int channel = 0; channel < c.channels; ++channel) {
            std::int64_t worst = 0;
            for (std::uint64_t i = 0; i < c.frames; ++i) {
                const std::int32_t full = audio.samples[static_cast<std::size_t>(i) * c.channels + channel];
                // The offset of 128 turns a signed level into the unsigned byte that 8-bit streams
                // store: -128 becomes 0 and 0 becomes 128.
                const std::int64_t expected = (full >> layout.storedShift) + (bits == 8 ? 128 : 0);
                const std::int64_t got = sampleAt(decoded.bytes, static_cast<std::size_t>(i) * c.channels + channel, bits);
                worst = std::max(worst, std::abs(got - expected));
            }
            EXPECT_LE(static_cast<double>(worst), allowed) << "channel " << channel;
        }
    }
}

// The last two rows cover lengths that do not fit the geometry. 300 frames are far fewer than the
// 16 * 512 asked for, and 7777 frames in super-frames of 3 * 100 need 26 of them, the last padded
// by 23 samples.
const RoundTrip roundTrips[] = {
    {"stereo16_chord", Signal::chord, 2, 16, 20000, 10, false, 4, 512},
    {"stereo16_noise", Signal::noise, 2, 16, 9000, 10, false, 4, 512},
    {"stereo16_square_low_quality", Signal::square, 2, 16, 9000, 4, false, 4, 512},
    {"stereo16_sweep_lossless", Signal::sweep, 2, 16, 9000, 10, true, 4, 512},
    {"mono16_silence", Signal::silence, 1, 16, 9000, 10, false, 4, 512},
    {"mono8_sweep", Signal::sweep, 1, 8, 9000, 10, false, 4, 512},
    {"mono8_noise_lossless", Signal::noise, 1, 8, 5000, 10, true, 4, 256},
    {"stereo8_square", Signal::square, 2, 8, 9000, 10, false, 4, 512},
    {"stereo24_chord", Signal::chord, 2, 24, 9000, 10, false, 4, 512},
    {"mono32_square_full_scale", Signal::square, 1, 32, 9000, 10, false, 4, 512},
    {"stereo32_noise_lossless", Signal::noise, 2, 32, 5000, 10, true, 2, 1024},
    {"mono16_shorter_than_a_super_frame", Signal::chord, 1, 16, 300, 10, false, 16, 512},
    {"stereo16_odd_geometry", Signal::sweep, 2, 16, 7777, 7, false, 3, 100},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which binds the names in the table. They also name the temporary files.
INSTANTIATE_TEST_SUITE_P(Signals, EncoderRoundTrip, testing::ValuesIn(roundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

} // namespace
