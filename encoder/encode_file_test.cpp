// Coding from audio files as libsndfile reads them, and refusing what
// cannot be coded without leaving any output behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sndfile.h>

#include "encoder/encode_error.h"
#include "encoder/encode_file.h"
#include "encoder/audio_file_reader.h"
#include "stream/stream_description.h"
#include "tests/support/zolf_file_builder.h"
#include "tests/support/random_stream.h"

namespace {

namespace fs = std::filesystem;
using namespace ZOLFencoding;

using zolftest::tempPath;

// A sine per channel, written through libsndfile in the given format.
fs::path writeAudio(const std::string& name, int format, int channels, int rate, int frames)
{
    // Writes `frames` samples per channel, interleaved. Channel c runs at c + 1 times the base
    // frequency, so channels differ, and the peak of 0.5 stays clear of clipping.
    const fs::path file = tempPath(name);
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    std::vector<double> samples(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i) * channels + c] = 0.5 * std::sin(0.02 * i * (c + 1));
    // Counts frames, not single values: libsndfile takes frames * channels doubles from the
    // buffer.
    sf_writef_double(sound, samples.data(), frames);
    // Closing completes the file, so it has to happen before the path is handed to a reader.
    sf_close(sound);
    return file;
}

// One input format and the sample width the coded stream is expected to have, which can differ
// from the input's own.
struct Source {
    const char* name;
    int format;
    int channels;
    int storedBits;
};

// Codes 6000 frames from each format and checks width, frame count, recognition and decoded size;
// sample values are not compared. 24-bit and float input are both expected to be stored as 32
// bits.
TEST(EncodeFile, ReadsWhatLibsndfileReads)
{
    const Source sources[] = {
        {"wav24_stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 32},
        {"flac16_stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 16},
        {"aiff8_mono.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 8},
        {"w64_float_mono.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 1, 32},
    };
    for (const Source& s : sources) {
        const fs::path input = writeAudio(s.name, s.format, s.channels, 44100, 6000);
        const fs::path output = tempPath(std::string(s.name) + ".zolf.wav");
        const EncodeSummary summary = encodeFile(input, output, EncodeSettings{});
        EXPECT_EQ(summary.layout.bitsPerSample, static_cast<std::uint32_t>(s.storedBits)) << s.name;
        EXPECT_EQ(summary.inputFrames, 6000u) << s.name;
        EXPECT_EQ(probeStream(output).isZolf, 1) << s.name;
        const auto decoded = zolftest::decodeAll(output, 2, s.storedBits, s.storedBits, 1 << 16);
        // Twice the input frames are expected, in bytes: 16-bit stereo gives 6000 * 2 * 2 * 2 =
        // 48000.
        EXPECT_EQ(decoded.size(), 6000u * 2 * s.channels * (s.storedBits / 8)) << s.name;
        EXPECT_FALSE(fs::exists(output.string() + ".part")) << s.name;
    }
}

TEST(EncodeFile, RefusesBadInputWithoutLeavingOutput)
{
    const fs::path text = tempPath("notes.wav");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // encoder opens it.
    std::ofstream(text) << "not audio at all\n";
    const fs::path empty = tempPath("empty.wav");
    // Creates a file of zero bytes. The braces matter: with parentheses this would declare a
    // variable named empty instead.
    std::ofstream{empty};
    const fs::path surround = writeAudio("surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 48000, 100);
    // A valid input, so that in its case the missing output directory is the only reason to
    // refuse.
    const fs::path good = writeAudio("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 100);
    struct Refusal {
        fs::path input;
        fs::path output;
        EncodeError::Kind kind;
        const char* text;
    };
    const Refusal refusals[] = {
        {text, tempPath("a.wav"), EncodeError::Kind::badInput, "not an audio file"},
        {empty, tempPath("b.wav"), EncodeError::Kind::badInput, "not an audio file"},
        {tempPath("missing.wav"), tempPath("c.wav"), EncodeError::Kind::badInput, "no such file"},
        {surround, tempPath("d.wav"), EncodeError::Kind::badInput, "6 channels"},
        {good, tempPath("no-such-directory") / "e.wav", EncodeError::Kind::badOutput, "cannot write"},
    };
    for (const Refusal& r : refusals) {
        try {
            encodeFile(r.input, r.output, EncodeSettings{});
            // Records the failure without leaving the test, so the remaining cases still run. An
            // exception of another type is not caught here and fails the test.
            ADD_FAILURE() << r.input << ": accepted";
        } catch (const EncodeError& error) {
            const std::string message = error.what();
            EXPECT_EQ(error.kind(), r.kind) << message;
            EXPECT_NE(message.find(r.text), std::string::npos) << message;
            // A message has to stay on one line, as EncodeError promises.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
        // Checked after every case, for the final name and the partial one, whether the refusal
        // came from the input or the output.
        EXPECT_FALSE(fs::exists(r.output)) << r.output;
        EXPECT_FALSE(fs::exists(r.output.string() + ".part")) << r.output;
    }
}

} // namespace
