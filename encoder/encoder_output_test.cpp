// The stream as a whole: its container layout, its independence from the
// number of threads, what the planner refuses, and fitting to a master.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "encoder/encode_error.h"
#include "encoder/encoder.h"
#include "platform/file.h"
#include "stream/decoder_handle.h"
#include "format/little_endian.h"
#include "stream/stream_parser.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using namespace ZOLFencoding;

// Gives mid and side both something to code: every channel carries the same 700 Hz sine at 0.3 of
// full scale, plus a square wave at 0.4 whose pitch rises by 150 Hz per channel, 500 Hz and then
// 650 Hz. The sum stays within 0.7, so nothing clips.
InputAudio tones(int channels, std::uint32_t rate, std::uint64_t frames, int bits = 16)
{
    InputAudio audio;
    audio.channels = channels;
    audio.sampleRate = rate;
    audio.sourceBits = bits;
    audio.samples.resize(static_cast<std::size_t>(frames) * channels);
    for (std::uint64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / rate;
            const double square = std::fmod(t * (500.0 + 150 * c), 1.0) < 0.5 ? 0.4 : -0.4;
            const double v = square + 0.3 * std::sin(2 * M_PI * 700.0 * t);
            // Samples sit at the top of 32 bits and the mask clears the low 16, so a right shift
            // by 16 gives the 16-bit value without loss. The argument bits sets only sourceBits,
            // not this precision.
            audio.samples[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int32_t>(std::lround(v * 2147483647.0)) & ~0xFFFF;
        }
    return audio;
}

std::vector<std::uint8_t> encodeToBytes(const InputAudio& audio, EncodeSettings settings)
{
    MemorySink sink;
    encodeAudio(audio, settings, sink);
    return sink.getBytes();
}

TEST(EncoderOutput, FollowsThePlacementRules)
{
    // Super-frames of 2 x 256 = 512 samples: 3000 frames fill five of them and part of a sixth, so
    // the padding is exercised along with the layout.
    EncodeSettings settings;
    settings.framesPerSuperFrame = 2;
    settings.samplesPerFrame = 256;
    MemorySink sink;
    const EncodeSummary summary = encodeAudio(tones(2, 44100, 3000), settings, sink);
    const auto& bytes = sink.getBytes();
    const auto file = zolftest::writeTempFile(bytes, "stream.wav");
    platform::File handle(file);
    const StreamHeader header = parseStreamHeader(handle);
    ASSERT_EQ(header.valid, 1);
    // Two channels went in, but the header declares one: 16-bit mono, two bytes a sample, so 88200
    // bytes a second.
    EXPECT_EQ(header.channels, 1);
    EXPECT_EQ(header.blockAlign, 2);
    EXPECT_EQ(header.byteRate, 44100u * 2);
    const std::uint32_t samples = 6 * 512; // 3000 rounded up to whole super-frames of 512
    // 6 x 512 x 2 = 6144 bytes of samples, and one more declared: 6145. That last byte is the
    // first of the ZOLF header, which is why the positions below subtract 1.
    EXPECT_EQ(header.dataSize, samples * 2 + 1);
    // The ZOLF header starts one byte before the declared end of data, right after the samples.
    EXPECT_EQ(zolf::loadU32(bytes.data() + header.dataStart + header.dataSize - 1), zolf::zolfChunkId);
    EXPECT_EQ(header.mapStart, header.dataStart + header.dataSize - 1 + 48);
    // One 64-bit entry per super-frame, 48 bytes for six. The payload of FIND then begins 8 bytes
    // after the map ends, the size of a RIFF chunk's id and length.
    EXPECT_EQ(header.mapSize, 6u * 8);
    EXPECT_EQ(header.findStart, header.mapStart + header.mapSize + 8);
    EXPECT_EQ(header.findSize, summary.findBytes);
    // After FIND (and its pad byte): the length of the input, 3000 frames at 44100 Hz.
    const std::uint64_t lengthAt = zolf::lengthChunkPosition(header.findStart, header.findSize);
    EXPECT_EQ(lengthAt + zolf::lengthChunkBytes, bytes.size());
    // RIFF chunks start at even offsets, so an odd payload is followed by a zero byte that its
    // size does not count.
    if (header.findSize % 2 == 1) {
        EXPECT_EQ(bytes[header.findStart + header.findSize], 0);
    }
    EXPECT_EQ(header.trueLength.frames, 3000u);
    EXPECT_EQ(header.trueLength.rate, 44100u);
    EXPECT_EQ(zolf::loadU32(bytes.data() + 4), bytes.size() - 8);
    EXPECT_EQ(header.zolfWords[zolf::word7], 3000u);

    std::uint64_t previous = 0;
    for (std::uint32_t k = 0; k < 6; ++k) {
        const std::uint64_t entry = zolf::loadU64(bytes.data() + header.mapStart + 8 * k);
        // Entries are offsets into FIND, so a super-frame ends where the next begins, and the
        // sixth, with no next entry, ends at findSize.
        const std::uint64_t end = k + 1 < 6 ? zolf::loadU64(bytes.data() + header.mapStart + 8 * (k + 1)) : header.findSize;
        if (k == 0) {
            EXPECT_EQ(entry, 0u);
        }
        EXPECT_GE(entry, previous);
        // The subtraction is unsigned: an end before its entry would wrap to a huge value and fail
        // here as well.
        EXPECT_LE(end - entry, summary.layout.superFrameCapacity()); // what the decoder's buffer holds at factor 1
        previous = entry;
    }
    // A player that knows nothing of ZOLF plays the mid channel of the data chunk.
    const std::int16_t first = static_cast<std::int16_t>(zolf::loadU16(bytes.data() + header.dataStart));
    // One frame is enough, since a sample of tones depends on its index and not on the length
    // asked for. Both channels start at 0.4 of full scale, 13107 in 16 bits, so the mid is (13107
    // + 13107) >> 1 = 13107.
    const auto audio = tones(2, 44100, 1);
    EXPECT_EQ(first, ((audio.samples[0] >> 16) + (audio.samples[1] >> 16)) >> 1);
}

TEST(EncoderOutput, DoesNotDependOnTheThreadCount)
{
    struct Case {
        InputAudio audio;
        EncodeSettings settings;
    };
    // A quarter of the 88200 Hz input it is used with, so this case also covers coding below the
    // input rate.
    EncodeSettings master;
    master.baseRate = 22050;
    master.framesPerSuperFrame = 2;
    master.samplesPerFrame = 128;
    EncodeSettings coarse;
    coarse.quality = 6;
    for (const Case& c : {Case{tones(2, 44100, 40000), {}}, Case{tones(1, 44100, 30000), coarse},
                          Case{tones(2, 88200, 6000), master}}) {
        EncodeSettings settings = c.settings;
        // One thread gives the reference; the runs with 2 and 5 must match it byte for byte.
        settings.threads = 1;
        const auto single = encodeToBytes(c.audio, settings);
        for (unsigned threads : {2u, 5u}) {
            settings.threads = threads;
            EXPECT_EQ(encodeToBytes(c.audio, settings), single) << threads << " threads";
        }
    }
}

// A master coded at half its rate renders at factor 2 closer to the master
// than the base-rate data chunk held sample by sample does.
TEST(EncoderOutput, MasterModeRendersTheMasterRate)
{
    // 16384 frames halve to 8192 base samples, four whole super-frames of 4 x 512, so no padding
    // enters the sizes checked below.
    const InputAudio master = tones(1, 88200, 16384);
    EncodeSettings settings;
    settings.baseRate = 44100;
    settings.framesPerSuperFrame = 4;
    settings.samplesPerFrame = 512;
    MemorySink sink;
    const EncodeSummary summary = encodeAudio(master, settings, sink);
    EXPECT_EQ(summary.layout.sampleRate, 44100u);
    EXPECT_EQ(summary.layout.domainPositionDivisor, 2u);
    EXPECT_EQ(summary.stats.simulationMismatches, 0u);
    const auto file = zolftest::writeTempFile(sink.getBytes(), "master.wav");
    // The second argument is the factor: 2 gives the master's 16384 samples, 1 the 8192 base
    // samples, two bytes each.
    const auto rendered = zolftest::decodeAll(file, 2, 16, 16, 1 << 16);
    const auto plain = zolftest::decodeAll(file, 1, 16, 16, 1 << 16);
    ASSERT_EQ(rendered.size(), 2 * 16384u);
    ASSERT_EQ(plain.size(), 2 * 8192u);

    double signal = 0.0, renderError = 0.0, holdError = 0.0;
    const std::uint8_t* data = sink.getBytes().data() + 44;
    for (std::size_t i = 0; i < 16384; ++i) {
        const double x = static_cast<double>(master.samples[i] >> 16);
        const double r = static_cast<std::int16_t>(zolf::loadU16(rendered.data() + 2 * i));
        // i / 2 repeats each base sample for two master samples, the plain hold that the rendering
        // has to beat.
        const double h = static_cast<std::int16_t>(zolf::loadU16(data + 2 * (i / 2)));
        signal += x * x;
        renderError += (r - x) * (r - x);
        holdError += (h - x) * (h - x);
    }
    EXPECT_LT(renderError, holdError);
    // 20 dB means that the error's energy is under a hundredth of the signal's.
    EXPECT_GT(10.0 * std::log10(signal / renderError), 20.0);
}

// Each refusal blames the input or the setting at fault, and names the
// setting as the encoder knows it, never by a front end's option, after
// which comes what a front end shows beside its own option's name.
TEST(EncoderPlan, RefusesWhatCannotBeCoded)
{
    using Kind = EncodeError::Kind;
    using Setting = EncodeError::Setting;
    // The text is a part of the message, looked for anywhere in it. The frames come last and have
    // a default, so a row can leave them out.
    struct Refusal {
        const char* name;
        int channels;
        std::uint32_t rate;
        EncodeSettings settings;
        Kind kind;
        Setting setting;
        const char* text;
        std::size_t frames = 1000;
    };
    // Starts from the defaults and changes only what the row is about, so that a refusal can be
    // traced to that change.
    auto with = [](auto change) {
        EncodeSettings s;
        change(s);
        return s;
    };
    // Several rows sit just past a limit or break one rule while meeting another: 2^20 + 1 is one
    // past 1048576, 96000 / 32000 = 3 is no power of two, 384000 / 96000 = 4 is one but the input
    // rate is above 192000, and 2^20 x 2^20 = 2^40 respects each field's own limit but not 32
    // bits.
    const Refusal refusals[] = {
        {"three_channels", 3, 44100, {}, Kind::badInput, Setting::none, "3 channels"},
        {"quality", 2, 44100, with([](EncodeSettings& s) { s.quality = 11; }), Kind::badSettings, Setting::quality,
         "quality must be 0 to 10, not 11"},
        {"frames_past_their_range", 2, 44100, with([](EncodeSettings& s) { s.framesPerSuperFrame = (1u << 20) + 1; }),
         Kind::badSettings, Setting::framesPerSuperFrame, "frames per super-frame must be at most 1048576"},
        {"samples_past_their_range", 2, 44100, with([](EncodeSettings& s) { s.samplesPerFrame = (1u << 20) + 1; }),
         Kind::badSettings, Setting::samplesPerFrame, "samples per frame must be at most 1048576"},
        {"divisor_past_its_range", 2, 44100, with([](EncodeSettings& s) { s.domainPositionDivisor = 2048; }),
         Kind::badSettings, Setting::domainPositionDivisor, "the domain position divisor must be at most 2047"},
        {"lossless_master", 2, 96000, with([](EncodeSettings& s) { s.lossless = true; s.baseRate = 48000; }),
         Kind::badSettings, Setting::lossless, "lossless keeps the input rate"},
        {"base_not_a_power_of_two_below", 2, 96000, with([](EncodeSettings& s) { s.baseRate = 32000; }),
         Kind::badSettings, Setting::baseRate, "a base rate of 32000 Hz needs an input at 2, 4, 8..."},
        {"base_above_input", 2, 44100, with([](EncodeSettings& s) { s.baseRate = 88200; }), Kind::badSettings,
         Setting::baseRate, "2, 4, 8"},
        {"master_above_highest_rate", 1, 384000, with([](EncodeSettings& s) { s.baseRate = 96000; }),
         Kind::badSettings, Setting::baseRate, "192000"},
        {"base_too_low_for_its_frames", 1, 2, with([](EncodeSettings& s) { s.baseRate = 1; }), Kind::badSettings,
         Setting::baseRate, "a base rate of 1 Hz is too low", 4000},
        {"one_sample_super_frame", 1, 44100,
         with([](EncodeSettings& s) { s.framesPerSuperFrame = 1; s.samplesPerFrame = 1; }), Kind::badSettings,
         Setting::frameSize, "frames per super-frame x samples per frame (1 x 1) must be at least 2"},
        {"super_frame_past_32_bits", 1, 44100,
         with([](EncodeSettings& s) { s.framesPerSuperFrame = 1u << 20; s.samplesPerFrame = 1u << 20; }),
         Kind::badSettings, Setting::frameSize, "must fit in 32 bits"},
        {"decoder_storage_at_high_factors", 2, 8000,
         with([](EncodeSettings& s) { s.framesPerSuperFrame = 2048; s.samplesPerFrame = 1024; }),
         Kind::badSettings, Setting::frameSize, "too large for the decoder at",
         // Long enough to fill that super-frame: a shorter input gets a shorter one.
         std::size_t{2048} * 1024},
        {"rate_too_low_for_the_default_frames", 1, 1, {}, Kind::badInput, Setting::none,
         "1 Hz is too low a rate to code", 256},
    };
    for (const Refusal& r : refusals) {
        InputAudio audio;
        audio.channels = r.channels;
        audio.sampleRate = r.rate;
        audio.sourceBits = 16;
        // Silence will do, as only planning runs here and the rows differ in format, length and
        // settings.
        audio.samples.assign(static_cast<std::size_t>(r.channels) * r.frames, 0);
        try {
            planStream(audio, r.settings);
            // Not fatal, so the remaining rows still run.
            ADD_FAILURE() << r.name << ": accepted";
        } catch (const EncodeError& error) {
            const std::string message = error.what();
            EXPECT_EQ(error.kind(), r.kind) << r.name;
            EXPECT_EQ(error.setting(), r.setting) << r.name;
            EXPECT_NE(message.find(r.text), std::string::npos) << r.name << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << r.name;
            EXPECT_EQ(message.find("--"), std::string::npos) << r.name << ": " << message;
            // The complaint must be the exact tail of the message. Refusals that name no setting
            // skip this check.
            if (r.setting != Setting::none) {
                EXPECT_FALSE(error.complaint().empty()) << r.name;
                EXPECT_EQ(message.substr(message.size() - error.complaint().size()), error.complaint()) << r.name;
            }
        }
    }
}

} // namespace

namespace {

// Super-frames just long enough: the padding after the input is less than
// a frame per super-frame, and an input shorter than a frame gets a frame
// of its own length.
TEST(EncoderPlan, PadsTheInputByLittle)
{
    struct Case {
        std::uint64_t frames;
        std::uint32_t framesPerSuperFrame, samplesPerFrame; // asked (0: the defaults)
        std::uint32_t expectedFrames, expectedSamples;
        std::uint64_t expectedSuperFrames;
    };
    // 8193 samples need 17 frames of 512, and 17 over two super-frames is 9 each, not 16. 862
    // frames over 54 super-frames round up to 16 each. A single sample is padded to 2, the least a
    // super-frame may hold.
    const Case cases[] = {
        {1, 0, 0, 1, 2, 1},
        {300, 0, 0, 1, 300, 1},
        {512 * 16, 0, 0, 16, 512, 1},
        {512 * 16 + 1, 0, 0, 9, 512, 2},
        {441000, 256, 4096, 108, 4096, 1}, // 10 s at 44.1 kHz: 0.01 s of padding, not 13.8 s
        {512 * 862 - 100, 0, 0, 16, 512, 54},
    };
    for (const Case& c : cases) {
        InputAudio audio;
        audio.channels = 1;
        audio.sampleRate = 44100;
        audio.sourceBits = 16;
        audio.samples.assign(static_cast<std::size_t>(c.frames), 0);
        EncodeSettings settings;
        settings.framesPerSuperFrame = c.framesPerSuperFrame;
        settings.samplesPerFrame = c.samplesPerFrame;
        const StreamLayout layout = planStream(audio, settings);
        EXPECT_EQ(layout.framesPerSuperFrame, c.expectedFrames) << c.frames;
        EXPECT_EQ(layout.samplesPerFrame, c.expectedSamples) << c.frames;
        EXPECT_EQ(layout.superFrames, c.expectedSuperFrames) << c.frames;
    }
}

} // namespace

namespace {

// A source that says how far its reading has run.
class CountingSource final : public AudioSource {
public:
    explicit CountingSource(const InputAudio& audio) : memory(audio) {}
    const AudioFormat& format() const override { return memory.format(); }
    std::uint64_t frames() const override { return memory.frames(); }
    std::uint64_t read(std::int32_t* destination, std::uint64_t count) override
    {
        const std::uint64_t got = memory.read(destination, count);
        // Adds what was delivered, not what was asked for, so a short read at the end does not
        // overstate the position.
        framesRead += got;
        return got;
    }
    std::uint64_t clippedSamples() const override { return 0; }
    std::uint64_t framesRead = 0;

private:
    MemoryAudioSource memory;
};

// The input is read as the stream is written, never far ahead of it: the
// encoder's memory does not grow with the length of the input.
TEST(EncoderStreaming, ReadsOnlyAFewSuperFramesAhead)
{
    const std::uint64_t perSuperFrame = 4 * 256;
    for (const std::uint32_t baseRate : {0u, 22050u}) {
        // 400 super-frames at the input rate, 200 at half of it: far more than the bound of 14, so
        // reading everything up front would show.
        const InputAudio audio = tones(2, 44100, 400 * perSuperFrame);
        EncodeSettings settings;
        settings.framesPerSuperFrame = 4;
        settings.samplesPerFrame = 256;
        settings.threads = 3;
        settings.baseRate = baseRate;
        const std::uint64_t factor = baseRate == 0 ? 1 : 2;
        CountingSource source(audio);
        MemorySink sink;
        std::uint64_t written = 0;
        std::uint64_t furthestAhead = 0;
        const EncodeSummary summary = encodeStream(source, settings, sink, [&](double) {
            ++written;
            // Input frames are turned into whole super-frames at the base rate: with factor 2,
            // 30720 frames read are 15, and with 3 written the lead is 12. The input fills its
            // super-frames exactly, so once all is read and written the unsigned difference is 0
            // and does not wrap.
            furthestAhead = std::max(furthestAhead, source.framesRead / factor / perSuperFrame - written);
        });
        EXPECT_EQ(summary.inputFrames, audio.frames());
        // Twelve on their way (four per thread) and what the resampler looks ahead.
        EXPECT_LE(furthestAhead, 14u) << "base rate " << baseRate;
        // Both ways of giving the input, streamed or held whole, must yield the same bytes.
        EXPECT_EQ(sink.getBytes(), encodeToBytes(audio, settings)) << "base rate " << baseRate;
    }
}

} // namespace
