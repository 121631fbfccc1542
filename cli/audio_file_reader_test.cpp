// Reading audio files at their own level: floating point as stored and
// lossy decodes as libsndfile gives them, for the encoder to round; cut-short
// files and ZOLF streams told apart from good input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sndfile.h>

#include "audio_file_reader.h"
#include "cli_error.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

namespace fs = std::filesystem;
using zolfcli::AudioFileReader;

using zolftest::tempPath;

// Mono samples written through libsndfile as they are, in the given format.
fs::path writeSamples(const std::string& name, int format, const std::vector<double>& samples)
{
    const fs::path file = tempPath(name);
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 44100;
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(sound, nullptr) << name << ": " << sf_strerror(nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded and
    // the path returned all the same; going on would hand libsndfile a null handle.
    if (sound == nullptr)
        return file;
    // Floating point is stored as given, beyond +-1.0 too.
    sf_command(sound, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    // The count is in frames, which equals the number of samples only because the file is mono.
    sf_writef_double(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(sound);
    return file;
}

// A tone at `peak` that reaches it exactly, with a quiet high partial so
// that the low bits of every sample matter.
std::vector<double> tone(double peak, int frames)
{
    // The sines sum to at most 1.0 times the peak but need not reach it, so the first two samples
    // set both extremes exactly. They are there even when fewer than two frames are asked for.
    std::vector<double> samples{peak, -peak};
    for (int i = 2; i < frames; ++i)
        samples.push_back(peak * (0.9 * std::sin(0.013 * i) + 0.1 * std::sin(1.9 * i)));
    return samples;
}

// Every frame of a mono file, as the reader hands them to the encoder.
std::vector<double> doublesOf(AudioFileReader& reader)
{
    // One double per frame is room enough for mono only. Shrinking to the count actually read
    // makes a short read show as a difference in length, not as trailing zeros.
    std::vector<double> samples(static_cast<std::size_t>(reader.frames()));
    samples.resize(static_cast<std::size_t>(reader.readDoubles(samples.data(), reader.frames())));
    return samples;
}

TEST(AudioInput, FloatingPointKeepsItsLevelBeyondFullScaleToo)
{
    // A reader that normalised to the peak would raise 0.01 and lower 2.0, both to 1.0. The
    // full-scale case alone could not show that, and the peaks of 2.0 also catch clipping.
    const struct {
        const char* name;
        int format;
        double peak;
    } cases[] = {
        {"float_minus40dB.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.01},
        {"float_full_scale.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.0},
        {"float_peak2.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2.0},
        {"double_peak2.w64", SF_FORMAT_W64 | SF_FORMAT_DOUBLE, 2.0},
    };
    for (const auto& c : cases) {
        std::vector<double> written = tone(c.peak, 3000);
        // A float file keeps each sample rounded to single precision, and 0.01 is already inexact
        // there. Rounding the expected values the same way allows an exact comparison; the double
        // file needs no such step.
        if ((c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT)
            for (double& v : written)
                v = static_cast<float>(v);
        AudioFileReader reader(writeSamples(c.name, c.format, written));
        EXPECT_EQ(reader.format().bits, 32) << c.name;
        EXPECT_TRUE(reader.format().readsAsDoubles) << c.name;
        EXPECT_EQ(doublesOf(reader), written) << c.name << ": not as stored";
    }
}

TEST(AudioInput, LossyAndCompandedCodingsReadAsTheirDecodeFor16Bits)
{
    const struct {
        const char* name;
        int format;
    } cases[] = {
        {"lossy.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {"lossy.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW},
        {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW},
        {"ima_adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
    };
    for (const auto& c : cases) {
        // These codings change the samples, so the tone itself cannot be the expected result. What
        // libsndfile decodes from the same file is used instead.
        const fs::path file = writeSamples(c.name, c.format, tone(0.5, 20000));
        // The decode as floating point, read straight from libsndfile.
        SF_INFO info{};
        SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr) << c.name;
        std::vector<double> decoded(static_cast<std::size_t>(info.frames));
        // The vector is cut to what was decoded, as doublesOf() does for the reader, so both sides
        // are compared at their true length.
        decoded.resize(static_cast<std::size_t>(sf_readf_double(sound, decoded.data(), info.frames)));
        sf_close(sound);

        AudioFileReader reader(file);
        // The 16 is the precision the reader assigns to such codings, whatever number of bits the
        // file spends on a sample.
        EXPECT_EQ(reader.format().bits, 16) << c.name;
        EXPECT_TRUE(reader.format().readsAsDoubles) << c.name;
        EXPECT_EQ(doublesOf(reader), decoded) << c.name;
    }
}

TEST(AudioInput, CutShortWaveTellsWhatItsHeaderAnnounced)
{
    const struct {
        const char* name;
        int format;
        int sampleBytes;
    } cases[] = {
        {"cut_pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
        {"cut_float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4},
        {"cut_extensible24.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 3},
    };
    constexpr int frames = 44100;
    for (const auto& c : cases) {
        const fs::path whole = writeSamples(c.name, c.format, tone(0.5, frames));
        // Only the counts found on opening are checked, so no samples are read from either file in
        // this test.
        const AudioFileReader all(whole);
        EXPECT_EQ(all.frames(), static_cast<std::uint64_t>(frames)) << c.name;
        EXPECT_EQ(all.announcedFrames(), all.frames()) << c.name;

        // Everything that is not sample data counts as header here, which holds only if nothing
        // follows the data chunk. 44100 frames give an even data size even at 3 bytes a sample
        // (132300), so there is no pad byte to upset the sum.
        const auto headerBytes = static_cast<std::size_t>(fs::file_size(whole)) - std::size_t{frames} * c.sampleBytes;
        std::vector<char> bytes(1000);
        std::ifstream(whole, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const fs::path cut = tempPath(std::string("1000_bytes_of_") + c.name);
        // The stream is a temporary that closes at the end of this statement, so the 1000 bytes
        // are on file before the reader opens it.
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

        const AudioFileReader part(cut);
        // The division drops a frame that was cut in two: if the header took 44 bytes, the 956
        // left would hold 478 frames of 16 bits, or 318 of 24 bits with 2 bytes over.
        EXPECT_EQ(part.frames(), (bytes.size() - headerBytes) / c.sampleBytes) << c.name;
        // The data chunk still declares its full size, for 16 bits 88200 bytes, and 88200 / 2
        // gives the 44100 frames.
        EXPECT_EQ(part.announcedFrames(), static_cast<std::uint64_t>(frames)) << c.name;
    }
}

TEST(AudioInput, RefusesAZolfStreamWithAHintToDecodeIt)
{
    zolftest::RandomStreamOptions options;
    // A fixed seed gives the same stream on every run.
    options.seed = 5;
    const fs::path coded = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)),
                                                   "coded.zolf.wav");
    try {
        // The constructor itself must throw, before any read; reaching the next line is the
        // failure. An exception of another type is not caught here and fails the test too.
        AudioFileReader reader(coded);
        ADD_FAILURE() << "a ZOLF stream was read as audio";
    } catch (const zolfcli::CliError& error) {
        EXPECT_EQ(error.exitStatus(), zolfcli::exitBadInput);
        // Only the hint is looked for, so the rest of the message may be reworded freely.
        EXPECT_NE(std::string(error.what()).find("decode it first"), std::string::npos) << error.what();
    }
}

} // namespace
