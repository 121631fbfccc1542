// Runs the built zolf binary: invocations against their exit status and key
// output, and decodes compared byte for byte with the handle operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

namespace fs = std::filesystem;
using zolftest::Bytes;

// What one run of the binary gave. A status of -1 means that there was no ordinary exit to take a
// code from, as when a signal ended it; no expected status in the tables is -1, so such a run
// fails its check.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps text in single quotes for the shell that std::system starts, inside which nothing but the
// quote itself is special. A quote in the text closes the string, adds an escaped quote and opens
// it again: it's becomes 'it'\''s'. Empty text becomes '', so an empty argument still reaches zolf
// as an argument; the test of an empty output name depends on that.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Reads a file whole and in binary. A file that cannot be opened gives an empty string, the same
// as an empty file, so a test that must tell the two apart asks fs::exists as well.
std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using zolftest::tempPath;

// Standard input comes from `input`: /dev/null unless a test feeds a file.
Outcome zolf(const std::vector<std::string>& arguments, const fs::path& input = "/dev/null")
{
    // The counter lives as long as the test process, so no two runs share capture files: the first
    // uses stdout1 and stderr1, the next stdout2 and stderr2.
    static int counter = 0;
    const std::string tag = std::to_string(++counter);
    const fs::path out = tempPath("stdout" + tag);
    const fs::path err = tempPath("stderr" + tag);
    std::string command = quoted(ZOLF_BINARY);
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    // Standard input is redirected on every run, so a zolf that reads it cannot sit waiting on the
    // terminal the tests were started from.
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " <" + quoted(input.string());
    const int raw = std::system(command.c_str());
    Outcome run;
    // std::system returns a wait status, not an exit code: on Linux an exit with 2 arrives as 512,
    // and WEXITSTATUS brings back the 2.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(out);
    run.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

// Sets the four fields the tests vary and leaves the rest as RandomStreamOptions has them. The
// tests lean on those defaults: 3 super-frames of 4 frames of 64 samples at 44100 Hz, which is
// where the 768 samples per channel, the 256 samples to a super-frame and the multiples of 44100
// Hz in the tables come from.
zolftest::RandomStreamOptions streamOptions(std::uint32_t seed, std::uint16_t bits, std::uint32_t channels,
                                            std::uint32_t mixing)
{
    zolftest::RandomStreamOptions options;
    options.seed = seed;
    options.bitsPerSample = bits;
    options.channelCount = channels;
    options.mixingMode = mixing;
    return options;
}

// The fixture files every test may use, written under the test's own names.
struct Fixtures {
    // The member initialisers write the files, so making a Fixtures object puts the whole set on
    // disk before the test's first run. streamOptions takes seed, bits, channels and mixing mode
    // in that order: this one is seed 21, 16 bits, 2 channels, mode 0.
    fs::path stereo16 = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(streamOptions(21, 16, 2, 0))),
                                                "stereo16.wav");
    fs::path mono8 = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(streamOptions(22, 8, 1, 0))),
                                             "mono8.wav");
    fs::path quad32 = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(streamOptions(23, 32, 4, 2))),
                                              "quad32.wav");
    // 400 bytes in frames of 2 channels x 2 bytes are 100 frames, the count that info --json is
    // checked for; the 600 bytes of plain3, in frames of 6, are 100 as well.
    fs::path plain = zolftest::writeTempFile(zolftest::buildPlainWave(2, 44100, 16, Bytes(400, 7)), "plain.wav");
    fs::path plain3 = zolftest::writeTempFile(zolftest::buildPlainWave(3, 44100, 16, Bytes(600, 7)), "plain3.wav");
    fs::path text = zolftest::writeTempFile(Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "notes.txt");
    fs::path nothing = zolftest::writeTempFile(Bytes{}, "nothing.wav");
    // Only a name: nothing is written there, and the rows that use it expect "no such file".
    fs::path missing = tempPath("missing.wav");
    fs::path zeroFrames = zolftest::writeTempFile(zeroFramesStream(), "zero-frames.wav");
    fs::path malformed = zolftest::writeTempFile(malformedStream(), "malformed.wav");
    fs::path empty = zolftest::writeTempFile(emptyStream(), "empty.wav");
    // Whole but for the size its ZOLF chunk states, 36 where zolf wants 32. info is expected to
    // say so and still exit 0, since describing a file that is not a ZOLF stream counts as a
    // success.
    fs::path wideZolf = zolftest::writeTempFile(withLayout([](zolftest::ZolfFileLayout& s) { s.zolfSize = 36; }),
                                                "wide-zolf.wav");
    fs::path lateZolf = zolftest::writeTempFile(
        withLayout([](zolftest::ZolfFileLayout& s) { s.zolfHeaderDelay = 3; }), "late-zolf.wav");

    // Makes a complete layout first and lets `change` alter one thing in it before the bytes are
    // built, so that a test on the result is about that one field.
    template <typename Change>
    static Bytes withLayout(Change change)
    {
        zolftest::ZolfFileLayout fixture = zolftest::randomStream(streamOptions(27, 16, 2, 0));
        change(fixture);
        return zolftest::buildZolfFile(fixture);
    }

    // Super-frame 1 of 3 ends after one code byte.
    static Bytes malformedStream()
    {
        // Super-frames are numbered from zero, here and in zolf's messages: superFrames[1] is the
        // middle one of three, with a good one on either side, and the error reads "super-frame 1
        // of 3".
        zolftest::ZolfFileLayout fixture = zolftest::randomStream(streamOptions(24, 16, 2, 0));
        fixture.superFrames[1] = Bytes{0x83};
        return zolftest::buildZolfFile(fixture);
    }

    // A ZOLF stream whose data chunk is shorter than one super-frame.
    static Bytes emptyStream()
    {
        // With no super-frames there is nothing to decode, yet decode and verify are both expected
        // to succeed on this file, telling of 0 samples per channel and of "all 0 super-frames".
        zolftest::RandomStreamOptions options = streamOptions(26, 16, 2, 0);
        options.superFrames = 0;
        return zolftest::buildZolfFile(zolftest::randomStream(options));
    }

    static Bytes zeroFramesStream()
    {
        // The stream is generated with its usual geometry and only then is the frame count zeroed,
        // so there is real data behind a header from which no decoder can be built. info, decode
        // and verify are all expected to exit 1 on it.
        zolftest::ZolfFileLayout fixture = zolftest::randomStream(streamOptions(25, 16, 1, 2));
        fixture.framesPerSuperFrame = 0;
        return zolftest::buildZolfFile(fixture);
    }
};

// One row of the table: the arguments and what must come back. The two message fields are
// substrings, so the wording around them may change without breaking a row; `silent` is the
// stricter check, for runs that must print nothing.
struct Invocation {
    const char* name;
    std::vector<std::string> arguments; // "@name" stands for that fixture's path, "@out" for an output path
    int status;
    const char* stdoutHas; // "" for no check
    const char* stderrHas;
    bool silent = false;   // nothing at all on stdout and stderr
};

// Turns a placeholder into a path. Text that matches no placeholder is returned as it stands,
// which is how options and literal names such as x.mp3 get through. A mistyped @name gets through
// too and reaches zolf as if it were a file name, so a new fixture needs a line of its own here.
std::string resolve(const std::string& argument, const Fixtures& f)
{
    if (argument == "@stereo16") return f.stereo16.string();
    if (argument == "@mono8") return f.mono8.string();
    if (argument == "@quad32") return f.quad32.string();
    if (argument == "@plain") return f.plain.string();
    if (argument == "@plain3") return f.plain3.string();
    if (argument == "@text") return f.text.string();
    if (argument == "@nothing") return f.nothing.string();
    if (argument == "@missing") return f.missing.string();
    if (argument == "@zeroFrames") return f.zeroFrames.string();
    if (argument == "@malformed") return f.malformed.string();
    if (argument == "@empty") return f.empty.string();
    if (argument == "@wideZolf") return f.wideZolf.string();
    if (argument == "@lateZolf") return f.lateZolf.string();
    // A new name each time: an existing output is refused without -f.
    if (argument == "@out") {
        static int outputs = 0;
        return tempPath("out" + std::to_string(++outputs) + ".wav").string();
    }
    // Nothing here creates the parent directory, so an output cannot be made under it.
    if (argument == "@nodir") return (fs::path(testing::TempDir()) / "no-such-directory" / "out.wav").string();
    return argument;
}

TEST(ZolfCli, InvocationsGiveTheirStatusAndMessages)
{
    const Fixtures f;
    // The rows follow one scheme of exit statuses: 2 for a command line that asks for something
    // impossible, such as an unknown command, a value out of range or an output that is also the
    // input; 1 for a well-formed request that fails on its files; 0 for success. Figures in the
    // messages come from the fixtures: the default factor is 4, so a 44100 Hz stream is written at
    // 176400 Hz.
    const Invocation table[] = {
        {"version", {"--version"}, 0, "zolf " ZOLF_VERSION, ""},
        {"help", {"--help"}, 0, "verify", ""},
        {"help describes every command", {"--help"}, 0, "Describes, decodes, verifies and encodes", ""},
        {"decode help", {"decode", "--help"}, 0, "--factor", ""},
        {"no arguments", {}, 2, "", "info"},
        {"unknown command", {"bogus", "@stereo16"}, 2, "", "zolf: unknown command 'bogus' (see zolf --help)"},
        {"info of a missing file", {"info", "@missing"}, 1, "", "missing.wav: no such file"},
        {"info of a directory", {"info", testing::TempDir()}, 1, "", "is a directory"},
        {"info of text", {"info", "@text"}, 1, "", "notes.txt: not a RIFF/WAVE file"},
        {"info of plain WAVE", {"info", "@plain"}, 0, "plain WAVE file, not a ZOLF stream", ""},
        {"info of a ZOLF chunk of 36 bytes", {"info", "@wideZolf"}, 0, "its ZOLF chunk is 36 bytes, not 32", ""},
        {"info of a ZOLF chunk out of place", {"info", "@lateZolf"}, 0,
         "there is no ZOLF chunk where its data chunk ends", ""},
        {"info of a stream", {"info", "@stereo16"}, 0, "output rates           44100, 88200, 176400 Hz", ""},
        {"info names the words", {"info", "@stereo16"}, 0, "domainPositionDivisor  7", ""},
        {"info names the mixer", {"info", "@stereo16"}, 0, "mixer                  LplusRMixingChannels", ""},
        {"info of mono mode 0", {"info", "@mono8"}, 0, "NoneMixingChannels (a stream of fewer than two", ""},
        {"info of a zero geometry", {"info", "@zeroFrames"}, 1, "cannot be built: frames per super-frame is 0",
         "frames per super-frame is 0"},
        {"decode -o of two inputs", {"decode", "@stereo16", "@mono8", "-o", "@out"}, 2, "", "-o names one output"},
        {"decode onto an existing file", {"decode", "@stereo16", "-o", "@plain"}, 1, "", "exists; -f (--force) replaces it"},
        {"encode onto an existing file", {"encode", "@plain", "-o", "@stereo16"}, 1, "", "exists; -f (--force)"},
        {"decode to a type we do not write", {"decode", "@stereo16", "-o", "x.mp3"}, 2, "", ".mp3 is not a type zolf writes"},
        {"factor 3", {"decode", "@stereo16", "-o", "@out", "--factor", "3"}, 2, "", "not a power of two"},
        {"factor abc", {"decode", "@stereo16", "-o", "@out", "--factor", "abc"}, 2, "", "zolf decode"},
        {"rate 96000", {"decode", "@stereo16", "-o", "@out", "--rate", "96000"}, 2, "",
         "not a power-of-two multiple of the stream's 44100 Hz"},
        {"factor and rate", {"decode", "@stereo16", "-o", "@out", "--factor", "2", "--rate", "88200"}, 2, "",
         "excludes"},
        {"bits 20", {"decode", "@stereo16", "-o", "@out", "--bits", "20"}, 2, "", "--bits"},
        {"bits 16 of 8-bit", {"decode", "@mono8", "-o", "@out", "--bits", "16"}, 2, "",
         "an 8-bit stream decodes to 8-bit samples only"},
        {"decode plain WAVE", {"decode", "@plain", "-o", "@out"}, 1, "", "plain.wav: not a ZOLF stream"},
        {"decode a missing file", {"decode", "@missing", "-o", "@out"}, 1, "", "no such file"},
        {"decode onto the input", {"decode", "@stereo16", "-o", "@stereo16"}, 2, "", "is the input file"},
        {"decode into no directory", {"decode", "@stereo16", "-o", "@nodir"}, 1, "", "cannot create the output file"},
        {"decode zero geometry", {"decode", "@zeroFrames", "-o", "@out"}, 1, "",
         "cannot decode at factor 4: frames per super-frame is 0"},
        {"decode malformed", {"decode", "@malformed", "-o", "@out"}, 1, "",
         "super-frame 1 of 3 cannot be decoded: the code section runs past the bytes of the super-frame"},
        {"decode malformed on two threads", {"decode", "@malformed", "-o", "@out", "-j", "2"}, 1, "",
         "super-frame 1 of 3 cannot be decoded"},
        {"threads 0", {"decode", "@stereo16", "-o", "@out", "--threads", "0"}, 2, "", "--threads"},
        {"threads 257", {"verify", "@stereo16", "-j", "257"}, 2, "", "--threads: Value 257 not in range 1 to 256"},
        {"threads 257 on decode", {"decode", "@stereo16", "-o", "@out", "-j", "257"}, 2, "",
         "--threads: Value 257 not in range 1 to 256"},
        {"threads 257 on encode", {"encode", "@plain", "-o", "@out", "-j", "257"}, 2, "",
         "--threads: Value 257 not in range 1 to 256"},
        {"threads 257 on info", {"info", "@stereo16", "-j", "257"}, 2, "", "--threads: Value 257 not in range 1 to 256"},
        {"info takes and ignores threads", {"info", "@stereo16", "-j", "3"}, 0, "output rates", ""},
        {"encode on 256 threads", {"encode", "@plain", "-o", "@out", "--threads", "256", "--quiet"}, 0, "", "", true},
        {"decode quietly", {"decode", "@stereo16", "-o", "@out", "--quiet"}, 0, "", "", true},
        {"decode says what it wrote", {"decode", "@stereo16", "-o", "@out"}, 0, "2 channels, 176400 Hz, 32-bit", ""},
        {"verify clean", {"verify", "@stereo16"}, 0, "all 3 super-frames decode cleanly at 176400 Hz", ""},
        {"verify quietly still reports", {"verify", "@stereo16", "--quiet"}, 0, "all 3 super-frames decode cleanly",
         ""},
        {"verify malformed", {"verify", "@malformed", "--factor", "2"}, 1,
         "super-frame 1: the code section runs past", ""},
        {"verify summary", {"verify", "@malformed"}, 1, "1 of 3 super-frames cannot be decoded", ""},
        {"decode no super-frames", {"decode", "@empty", "-o", "@out"}, 0, "0 samples per channel", ""},
        {"verify no super-frames", {"verify", "@empty"}, 0, "all 0 super-frames decode cleanly", ""},
        {"verify on one thread", {"verify", "@malformed", "-j", "1"}, 1, "super-frame 1: the code section", ""},
        {"verify plain WAVE", {"verify", "@plain"}, 1, "", "not a ZOLF stream"},
        {"encode plain WAVE", {"encode", "@plain", "-o", "@out", "--quiet"}, 0, "", "", true},
        {"encode says what it wrote", {"encode", "@plain", "-o", "@out"}, 0, "stereo as mid/side", ""},
        {"encode text", {"encode", "@text", "-o", "@out"}, 1, "", "notes.txt"},
        {"encode an empty file", {"encode", "@nothing", "-o", "@out"}, 1, "", "nothing.wav: not an audio file"},
        {"encode a missing file", {"encode", "@missing", "-o", "@out"}, 1, "", "no such file"},
        {"encode three channels", {"encode", "@plain3", "-o", "@out"}, 1, "", "mix down to stereo first"},
        {"encode into no directory", {"encode", "@plain", "-o", "@nodir"}, 1, "", "out.wav"},
    };
    for (const Invocation& c : table) {
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(resolve(argument, f));
        const Outcome run = zolf(arguments);
        // EXPECT and not ASSERT, so that one failing row does not hide the rows after it. With a
        // single loop over the whole table, the row's name in the message is what tells which one
        // failed.
        EXPECT_EQ(run.status, c.status) << c.name << "\nstdout: " << run.out << "\nstderr: " << run.err;
        // An empty string is found at position 0 of any text, which is how "" in a row comes to
        // mean no check.
        EXPECT_NE(run.out.find(c.stdoutHas), std::string::npos) << c.name << "\nstdout: " << run.out;
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << c.name << "\nstderr: " << run.err;
        if (c.silent) {
            EXPECT_EQ(run.out, "") << c.name;
            EXPECT_EQ(run.err, "") << c.name;
        }
        // Whatever goes to stderr must be exactly one line, newline included, on rows that succeed
        // as well. The run with no arguments at all is exempt.
        if (!run.err.empty() && !c.arguments.empty()) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": one line\n" << run.err;
        }
        if (c.status != 0 && c.arguments.size() > 1 && (c.arguments[0] == "decode" || c.arguments[0] == "encode")) {
            EXPECT_FALSE(fs::exists(tempPath("out.wav"))) << c.name << " left an output";
        }
        fs::remove(tempPath("out.wav"));
    }
}

TEST(ZolfCli, InfoJsonIsOneObjectOfTheStream)
{
    const Fixtures f;
    const Outcome run = zolf({"info", "--json", f.stereo16.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Parsing the whole of stdout is a check in itself: stray text before or after the object
    // makes parse throw, and the test fails.
    const nlohmann::json json = nlohmann::json::parse(run.out);
    EXPECT_TRUE(json["isZolf"].get<bool>());
    EXPECT_EQ(json["fmt"]["sampleRate"], 44100);
    EXPECT_EQ(json["fmt"]["bitsPerSample"], 16);
    EXPECT_EQ(json["zolf"]["framesPerSuperFrame"], 4);
    EXPECT_EQ(json["zolf"]["samplesPerFrame"], 64);
    EXPECT_EQ(json["zolf"]["channelCount"], 2);
    EXPECT_EQ(json["mixer"], "LplusRMixingChannels");
    EXPECT_EQ(json["superFrames"], 3);
    // 3 super-frames x 4 frames x 64 samples. The rates that follow are 44100 Hz times 1, 2 and 4.
    EXPECT_EQ(json["samplesPerChannel"], 768);
    EXPECT_EQ(json["outputRates"], nlohmann::json::array({44100, 88200, 176400}));

    const Outcome plain = zolf({"info", "--json", f.plain.string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const nlohmann::json wave = nlohmann::json::parse(plain.out);
    EXPECT_FALSE(wave["isZolf"].get<bool>());
    EXPECT_EQ(wave["wave"]["channels"], 2);
    EXPECT_EQ(wave["wave"]["samplesPerChannel"], 100);
}

// A file's format as libsndfile reports it, and its sample bytes as stored. Both stay zero or
// empty when the file cannot be opened, so a missing output shows up as 0 channels and 0 frames in
// the checks that follow.
struct WaveRead {
    SF_INFO info{};
    Bytes samples;
};

WaveRead readWave(const fs::path& file)
{
    WaveRead read;
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &read.info);
    if (sound == nullptr)
        return read;
    // sf_read_raw takes a byte count that has to be a whole number of frames. 65536 is one for the
    // frames of 1, 4, 8 and 16 bytes that are read through here; stereo at 24 bits, with 6 bytes a
    // frame, would need another size.
    Bytes buffer(1 << 16);
    for (;;) {
        // Raw reads skip libsndfile's sample conversions, so what gets compared are the bytes in
        // the file: little-endian in a WAVE file, and unsigned at 8 bits.
        const sf_count_t got = sf_read_raw(sound, buffer.data(), static_cast<sf_count_t>(buffer.size()));
        if (got <= 0)
            break;
        read.samples.insert(read.samples.end(), buffer.begin(), buffer.begin() + got);
    }
    sf_close(sound);
    return read;
}

TEST(ZolfCli, DecodedSamplesAreExactlyWhatTheDecoderDelivers)
{
    const Fixtures f;
    // Each case is decoded twice, by the binary and by zolftest::decodeAll with the same factor
    // and bit depths, and the two must agree to the byte. The stream member is a reference into f,
    // so f has to be declared first and outlive the table.
    const struct {
        const char* name;
        const fs::path& stream;
        std::vector<std::string> options;
        int factor;
        int streamBits;
        int outputBits;
        int channels;
        int container;
        int subtype;
    } cases[] = {
        {"stereo x1", f.stereo16, {"--factor", "1"}, 1, 16, 32, 2, SF_FORMAT_WAVEX, SF_FORMAT_PCM_32},
        {"stereo x2", f.stereo16, {"--factor", "2"}, 2, 16, 32, 2, SF_FORMAT_WAVEX, SF_FORMAT_PCM_32},
        {"stereo default x4", f.stereo16, {}, 4, 16, 32, 2, SF_FORMAT_WAVEX, SF_FORMAT_PCM_32},
        {"stereo x4 one thread", f.stereo16, {"-j", "1"}, 4, 16, 32, 2, SF_FORMAT_WAVEX, SF_FORMAT_PCM_32},
        {"stereo x8", f.stereo16, {"--factor", "8"}, 8, 16, 32, 2, SF_FORMAT_WAVEX, SF_FORMAT_PCM_32},
        {"stereo 16-bit x4", f.stereo16, {"--bits", "16"}, 4, 16, 16, 2, SF_FORMAT_WAV, SF_FORMAT_PCM_16},
        {"stereo rate 88200", f.stereo16, {"--rate", "88200", "--bits", "16"}, 2, 16, 16, 2, SF_FORMAT_WAV,
         SF_FORMAT_PCM_16},
        {"mono 8-bit x2", f.mono8, {"--factor", "2"}, 2, 8, 8, 1, SF_FORMAT_WAV, SF_FORMAT_PCM_U8},
        {"quad 32-bit x4", f.quad32, {}, 4, 32, 32, 4, SF_FORMAT_WAVEX, SF_FORMAT_PCM_32},
    };
    for (const auto& c : cases) {
        const fs::path out = tempPath("decoded.wav");
        std::vector<std::string> arguments{"decode", c.stream.string(), "-o", out.string(), "--quiet"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome run = zolf(arguments);
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.name << ": --quiet printed " << run.out;

        const WaveRead wave = readWave(out);
        EXPECT_EQ(wave.info.channels, c.channels) << c.name;
        EXPECT_EQ(wave.info.samplerate, 44100 * c.factor) << c.name;
        // The container follows from the output: the 32-bit cases are expected as
        // WAVE_FORMAT_EXTENSIBLE, which libsndfile calls WAVEX, and the 8-bit and 16-bit ones of
        // one or two channels as plain WAVE.
        EXPECT_EQ(wave.info.format & SF_FORMAT_TYPEMASK, c.container) << c.name;
        EXPECT_EQ(wave.info.format & SF_FORMAT_SUBMASK, c.subtype) << c.name;
        // Super-frames x frames x samples x factor: 768 at factor 1, 6144 at factor 8.
        EXPECT_EQ(wave.info.frames, 3 * 4 * 64 * c.factor) << c.name;
        const Bytes expected = zolftest::decodeAll(c.stream, c.factor, c.streamBits, c.outputBits);
        // Two empty results would compare equal, so the reference must be shown to hold something
        // before the comparison means anything.
        ASSERT_FALSE(expected.empty()) << c.name;
        // Compared inside EXPECT_TRUE, so that a mismatch does not make gtest print both byte
        // vectors.
        EXPECT_TRUE(wave.samples == expected) << c.name << ": sample bytes differ";
        // The cases share one output name, and zolf refuses an existing output without -f: if the
        // file stayed, the next case would fail.
        fs::remove(out);
    }
}

// The bytes of a WAVE_FORMAT_EXTENSIBLE fmt chunk that tell players the
// speaker layout.
TEST(ZolfCli, ExtensibleOutputCarriesAChannelMask)
{
    const Fixtures f;
    const struct {
        const fs::path& stream;
        // One bit for each speaker: 0x3 is front left and front right, and 0x33 adds back left and
        // back right (0x30).
        std::uint32_t mask;
    } cases[] = {{f.stereo16, 0x3}, {f.quad32, 0x33}};
    for (const auto& c : cases) {
        const fs::path out = tempPath("mask.wav");
        ASSERT_EQ(zolf({"decode", c.stream.string(), "-o", out.string(), "--quiet"}).status, 0);
        const std::string bytes = slurp(out);
        const std::size_t fmt = bytes.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        // char may be signed, and then a byte of 0xFE would widen to 0xFFFFFFFE and spoil the
        // values put together below; the step through unsigned char keeps it at 0xFE.
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
        // The chunk's body starts 8 bytes after its name, past the 4-byte name and the 4-byte
        // size. Its first two bytes, low byte first, are the format tag, and 0xFFFE is
        // WAVE_FORMAT_EXTENSIBLE.
        EXPECT_EQ(byte(fmt + 8) | byte(fmt + 9) << 8, 0xFFFEu);
        // Ahead of the mask the body has the 16 bytes of the basic format, the 2-byte size of the
        // extension and the 2-byte count of valid bits: 20 in all.
        const std::size_t maskAt = fmt + 8 + 20;
        EXPECT_EQ(byte(maskAt) | byte(maskAt + 1) << 8 | byte(maskAt + 2) << 16 | byte(maskAt + 3) << 24, c.mask)
            << c.stream;
        fs::remove(out);
    }
}

// Tells by name whether a temporary of zolf's for `target` is on disk: for out.wav, a file beside
// it whose name starts with ".out.wav.". The tests share this naming rule with the binary. If zolf
// named its temporaries otherwise, the checks that none is left would pass without checking
// anything, and startDecode would wait until its deadline. `target` needs a parent path, as
// listing an empty one throws.
bool hasTemporaryFileFor(const fs::path& target)
{
    const std::string prefix = "." + target.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(ZolfCli, AFailedDecodeKeepsAnEarlierOutput)
{
    const Fixtures f;
    const fs::path out = tempPath("kept.wav");
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before zolf is started.
    std::ofstream(out) << "earlier contents";
    const Outcome run = zolf({"decode", f.malformed.string(), "-o", out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(slurp(out), "earlier contents");
    EXPECT_FALSE(hasTemporaryFileFor(out));

    ASSERT_EQ(zolf({"decode", f.stereo16.string(), "-o", out.string(), "--quiet", "-f"}).status, 0);
    EXPECT_EQ(readWave(out).info.channels, 2) << "a good decode replaces it";
    EXPECT_FALSE(hasTemporaryFileFor(out));
}

// A stream long enough to be interrupted while it is being written.
fs::path longStream()
{
    zolftest::RandomStreamOptions options = streamOptions(26, 16, 2, 0);
    // 60 x 8 x 512 = 245760 samples per channel, which startDecode's factor 16 turns into 3932160:
    // some 31 MB of 32-bit stereo. A much smaller stream could be finished before the signal gets
    // there.
    options.superFrames = 60;
    options.framesPerSuperFrame = 8;
    options.samplesPerFrame = 512;
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), "long.wav");
}

// Starts a long decode into `out`, with `ignored` set to be ignored as
// nohup does, and waits until its temporary output exists.
pid_t startDecode(const fs::path& stream, const fs::path& out, int ignored = 0)
{
    // fork and exec in place of std::system: the callers need the process id of zolf itself, to
    // signal it and to learn how it ended, with no shell in between.
    const pid_t child = fork();
    if (child == 0) {
        // A signal set to be ignored stays so across exec, while a handler would be reset to the
        // default. Setting it in the child leaves the test process as it was.
        if (ignored != 0)
            std::signal(ignored, SIG_IGN);
        const rlimit noCore{0, 0}; // SIGQUIT's default action dumps core
        setrlimit(RLIMIT_CORE, &noCore);
        execl(ZOLF_BINARY, ZOLF_BINARY, "decode", stream.c_str(), "-o", out.c_str(), "--factor", "16", "--quiet",
              static_cast<char*>(nullptr));
        // Only a failed exec gets here. _exit ends this copy of the test process without running
        // its exit handlers or writing its buffered output a second time; 127 is the status a
        // shell gives for a command it cannot find.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls with pauses of 200 microseconds, for at most 20 seconds. A decode that begins and
    // finishes between two polls leaves no temporary to see, so the loop then runs to the deadline
    // and the child is returned all the same; the callers learn from waitpid what became of it. A
    // failed fork skips the loop and comes back as -1, which they check for.
    while (child > 0 && !hasTemporaryFileFor(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return child;
}

// Every signal whose default action ends the process ends it with that
// signal and leaves neither the output nor its temporary file.
TEST(ZolfCli, InterruptedDecodeLeavesNoFile)
{
    const fs::path stream = longStream();
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const fs::path out = tempPath("interrupted.wav");
        const pid_t child = startDecode(stream, out);
        ASSERT_GT(child, 0);
        kill(child, signalNumber);
        int status = 0;
        waitpid(child, &status, 0);
        // A child that has exited but has not been waited for still accepts a signal, so kill
        // itself tells nothing. The wait status does: an exit with 0 means that the decode won the
        // race. The skip ends the whole test, including the signals not yet tried.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            fs::remove(out);
            GTEST_SKIP() << "the decode finished before the signal arrived";
        }
        // The process has to die of the signal and not exit with a code of its own: that is how a
        // shell or a script that started it tells an interruption from an ordinary failure.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(hasTemporaryFileFor(out));
    }
}

// nohup: a hang-up the caller ignores does not stop the decode.
TEST(ZolfCli, AnIgnoredSignalStaysIgnored)
{
    const fs::path stream = longStream();
    const fs::path out = tempPath("nohup.wav");
    const pid_t child = startDecode(stream, out, SIGHUP);
    ASSERT_GT(child, 0);
    kill(child, SIGHUP);
    int status = 0;
    waitpid(child, &status, 0);
    // The signal that ends a decode in the test before this one must here let it run on to a
    // normal exit, with its output in place.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::exists(out));
}

// Output that cannot reach standard output is a failure, as for coreutils.
TEST(ZolfCli, AFailedWriteToStandardOutputIsAnError)
{
    const Fixtures f;
    const fs::path decoded = tempPath("summary.wav");
    const fs::path err = tempPath("full-stderr");
    // Each of these commands has something to print. decode goes without --quiet for that reason:
    // its output file can be written, and the summary line is what fails.
    for (const std::string& arguments :
         {"info " + quoted(f.stereo16.string()), "info --json " + quoted(f.stereo16.string()),
          "verify " + quoted(f.stereo16.string()), "decode " + quoted(f.stereo16.string()) + " -o " + quoted(decoded.string())}) {
        SCOPED_TRACE(arguments);
        // /dev/full can be opened, but a write to it fails with ENOSPC. zolf() is of no use here
        // because it sends stdout to a file of its own.
        const int raw = std::system((quoted(ZOLF_BINARY) + " " + arguments + " >/dev/full 2>" + quoted(err.string())).c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
        EXPECT_NE(slurp(err).find("zolf: standard output: write error"), std::string::npos) << slurp(err);
    }
}

TEST(ZolfCli, InfoOfADecodedFileIsAPlainWave)
{
    const Fixtures f;
    const fs::path out = tempPath("hires.wav");
    ASSERT_EQ(zolf({"decode", f.stereo16.string(), "-o", out.string(), "--quiet"}).status, 0);
    // A default decode of the 16-bit stereo stream is 32-bit at 4 x 44100 Hz, so info has to read
    // the extensible format back and give 176400 Hz.
    const Outcome run = zolf({"info", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("plain WAVE file"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("WAVE_FORMAT_EXTENSIBLE"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("176400 Hz"), std::string::npos) << run.out;
}

// Output places other than a new name. Each decode is compared with the bytes
// the same decode leaves in a regular file. The tests run in a fresh
// directory of their own, where a file named "-" would show.
class OutputPlaces : public testing::Test {
protected:
    // Members are initialised in the order they stand in: the fixtures are written, the directory
    // is made and the old working directory is noted, all before SetUp changes into the new one.
    const Fixtures f{};
    const fs::path directory = makeDirectory();
    const fs::path previousDirectory = fs::current_path();

    void SetUp() override { fs::current_path(directory); }
    // The working directory belongs to the whole process. Left changed, it would carry over into
    // the tests that run later.
    void TearDown() override { fs::current_path(previousDirectory); }

    fs::path makeDirectory()
    {
        const fs::path made = tempPath("places");
        // Whatever an earlier run left has to go first: mkfifo, mknod and create_symlink all fail
        // on a name that exists.
        fs::remove_all(made);
        fs::create_directory(made);
        return made;
    }

    // Gives the bytes that the other kinds of output must match. -f is there because a test may
    // call this for several streams in turn, with the file from the call before still in place.
    std::string decodedInFile(const fs::path& stream)
    {
        const fs::path out = directory / "reference.wav";
        EXPECT_EQ(zolf({"decode", stream.string(), "-o", out.string(), "--quiet", "-f"}).status, 0);
        return slurp(out);
    }

    // The decode written into `fifo` as `cat` reads it.
    std::string decodedThroughFifo(const fs::path& stream, const fs::path& fifo, Outcome& run)
    {
        const fs::path got = directory / "from-fifo.wav";
        // Held open so that the FIFO can be reached even if the decode puts
        // something else under its name.
        const int held = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // Nothing is read through `held`. Its being open gives the FIFO a reader, so an open for
        // writing does not have to wait for cat, and it keeps the bytes in the pipe if zolf is
        // done before cat has opened it. O_NONBLOCK lets this open return although there is no
        // writer yet.
        EXPECT_GE(held, 0);
        // The reader has to run beside zolf: a pipe holds a limited amount, so with nobody
        // reading, a longer output would block and the call to zolf() would not return.
        const pid_t reader = fork();
        if (reader == 0) {
            execlp("sh", "sh", "-c", ("cat " + quoted(fifo.string()) + " >" + quoted(got.string())).c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        run = zolf({"decode", stream.string(), "-o", fifo.string(), "--quiet"});
        // A reader that opens the FIFO only now, or a decode that never
        // opened it, would leave the reader waiting for a writer: one that
        // opens and closes it ends the read, as often as it takes.
        const std::string reach = "/proc/self/fd/" + std::to_string(held);
        // With WNOHANG, waitpid returns 0 while the reader still runs and its id once it has
        // ended, so the loop's condition both polls the reader and reaps it.
        while (waitpid(reader, nullptr, WNOHANG) == 0) {
            // Going through /proc/self/fd opens the FIFO that `held` refers to, whatever its name
            // stands for by now. A non-blocking open for writing fails on a FIFO without a reader,
            // and `held` is one.
            const int release = ::open(reach.c_str(), O_WRONLY | O_NONBLOCK);
            if (release >= 0)
                ::close(release);
            usleep(10000);
        }
        ::close(held);
        // Read only now, when the reader has ended and cat has written out all it got.
        return slurp(got);
    }
};

TEST_F(OutputPlaces, StreamsGetTheBytesOfARegularFile)
{
    const fs::path fifo = directory / "fifo.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Plain WAVE, 8-bit and WAVE_FORMAT_EXTENSIBLE headers.
    for (const fs::path& stream : {f.stereo16, f.mono8, f.quad32}) {
        const std::string expected = decodedInFile(stream);
        Outcome run;
        EXPECT_EQ(decodedThroughFifo(stream, fifo, run), expected) << stream;
        EXPECT_EQ(run.status, 0) << run.err;
        // A decode that made a temporary file and renamed it over the FIFO would leave a regular
        // file under this name.
        EXPECT_TRUE(fs::is_fifo(fifo));

        // Without --quiet, unlike the run into the FIFO: anything zolf has to report must keep out
        // of stdout, where it would land among the bytes of the WAVE file.
        const Outcome toStdout = zolf({"decode", stream.string(), "-o", "-"});
        EXPECT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, expected) << "standard output carries only the WAVE file";
        EXPECT_FALSE(fs::exists("-"));
    }
    // What went out before a bad super-frame cannot be taken back.
    const Outcome failed = zolf({"decode", f.malformed.string(), "-o", "-"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("super-frame 1 of 3 cannot be decoded"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("the output stream ends before it"), std::string::npos) << failed.err;
}

// A node of its own with the numbers of /dev/null, so that a decode that
// replaced it would not take the system's /dev/null with it.
TEST_F(OutputPlaces, ACharacterDeviceIsWrittenNotReplaced)
{
    const fs::path device = directory / "null";
    // Making a device node takes privileges that an ordinary user or a container may lack. The
    // test has nothing to try zolf on then, so it is skipped and does not fail.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    // mknod can succeed on a file system mounted nodev, where opening the node is then refused.
    // Trying it here keeps that from looking like a failure of zolf's.
    const int probe = ::open(device.c_str(), O_WRONLY);
    if (probe < 0)
        GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
    ::close(probe);
    // No -f, although the name exists: the device has to be written to as it is, without the
    // refusal that an existing regular file gets.
    const Outcome run = zolf({"decode", f.stereo16.string(), "-o", device.string(), "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_FALSE(hasTemporaryFileFor(device));
}

TEST_F(OutputPlaces, ALinkStaysAndItsTargetIsReplacedWithItsPermissions)
{
    const std::string expected = decodedInFile(f.stereo16);
    const fs::path target = directory / "target.wav";
    std::ofstream(target) << "earlier contents";
    // Mode 0640, which differs from the 0644 that a new file commonly gets under a umask of 022,
    // so a replacement that did not take over the old permissions would show.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = directory / "link.wav";
    // The target is relative and so counts from the link's own directory. read_symlink must later
    // return just this text, which shows that the link was neither replaced nor rewritten.
    fs::create_symlink("target.wav", link);

    // Through the link the output exists already, so -f is needed here. The dangling link further
    // down leads to no file yet, and the decode through it does without.
    const Outcome run = zolf({"decode", f.stereo16.string(), "-o", link.string(), "--quiet", "-f"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "target.wav");
    EXPECT_EQ(slurp(target), expected);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(hasTemporaryFileFor(target));

    const fs::path dangling = directory / "dangling.wav";
    fs::create_symlink("new.wav", dangling);
    EXPECT_EQ(zolf({"decode", f.stereo16.string(), "-o", dangling.string(), "--quiet"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(slurp(directory / "new.wav"), expected);
}

// Refused in one line before any decoding: the stream has a bad super-frame,
// and it is not what the message is about. Tests run as root, who may write
// in any directory, so the directory that cannot be written is a name under a
// regular file.
TEST_F(OutputPlaces, APlaceThatCannotTakeAFileIsRefusedFirst)
{
    const fs::path existing = directory / "existing.wav";
    std::ofstream(existing) << "earlier contents";
    const fs::path fifo = directory / "encode-fifo.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        const char* command;
        fs::path out;
        const char* stderrHas;
    } cases[] = {
        {"decode", directory, "is a directory"},
        {"decode", "", "the output name is empty"},
        {"decode", existing / "x.wav", "cannot create the output file: Not a directory"},
        // The encoder patches sizes in place, which a stream cannot take.
        {"encode", fifo, "is not a regular file"},
        {"encode", "-", "standard output cannot take this output"},
    };
    for (const auto& c : cases) {
        // Compared as std::string because c.command is a char pointer, and == on two of those
        // would compare addresses.
        const fs::path input = std::string(c.command) == "decode" ? f.malformed : f.plain;
        const Outcome run = zolf({c.command, input.string(), "-o", c.out.string()});
        EXPECT_EQ(run.status, 1) << c.out;
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The refusals must not have touched what was there: the file under which x.wav was asked for
    // keeps its text, and the FIFO is still one.
    EXPECT_EQ(slurp(existing), "earlier contents");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(fs::exists("-"));
}

} // namespace

// Inputs that cannot be coded as they stand: each is told on one line of
// stderr, and a refusal leaves no output.
namespace {

// Stereo, as a float WAVE stores it.
std::vector<float> floatTone(double peak, int frames)
{
    // Two interleaved channels, so 4000 frames are 8000 values. The sine advances by 0.01 for each
    // value, not each frame: the channels are neighbouring points of one curve, and 8000 values
    // run through more than 12 periods of it, so they come very close to `peak` but never pass it.
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(peak * std::sin(0.01 * static_cast<double>(i)));
    return samples;
}

fs::path writeFloatWave(const std::string& name, const std::vector<float>& samples)
{
    const fs::path file = tempPath(name);
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = 44100;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    // An EXPECT because the ASSERT macros return without a value and do not compile in a function
    // that has to return one.
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    // Turns off libsndfile's scaling of floats, so that values beyond 1.0 go into the file as they
    // are.
    sf_command(sound, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    // sf_writef_float counts frames, not values: for two channels, half the size of the vector.
    sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(sound);
    return file;
}

// Copies the start of a file, its header included, so the copy goes on announcing the length of
// the whole. A file shorter than `count` is copied entire, as substr stops at the end.
fs::path firstBytes(const fs::path& whole, std::size_t count, const std::string& name)
{
    const std::string bytes = slurp(whole).substr(0, count);
    const fs::path part = tempPath(name);
    std::ofstream(part, std::ios::binary) << bytes;
    return part;
}

} // namespace

TEST(ZolfCli, EncodeSaysWhatItCannotTakeAsItIs)
{
    const Fixtures f;
    const std::vector<float> loudSamples = floatTone(2.0, 4000);
    const fs::path loud = writeFloatWave("peak2.wav", loudSamples);
    // Counted from the samples themselves by the rule the message states, strictly beyond 1.0, so
    // the expected figure follows floatTone if that changes. A value of exactly 1.0 does not
    // count, and the full-scale file must go through without a word.
    const std::string clipped = std::to_string(
        std::count_if(loudSamples.begin(), loudSamples.end(), [](float v) { return std::abs(v) > 1.0f; }));
    const fs::path fullScale = writeFloatWave("full-scale.wav", floatTone(1.0, 4000));
    // 1000 bytes of a float file announcing 44100 stereo frames: the
    // header and then whole frames of 8 bytes.
    const fs::path whole = writeFloatWave("whole.wav", floatTone(0.5, 44100));
    const fs::path cut = firstBytes(whole, 1000, "cut.wav");
    // The whole file's size less its 44100 x 8 sample bytes is the size of everything else in it.
    // 1000 less that is what the cut leaves of the samples, and the division drops a broken last
    // frame: with 80 bytes of header, for example, 920 / 8 = 115 frames.
    const std::string held = std::to_string((1000 - (fs::file_size(whole) - 44100 * 8)) / 8);
    const std::string out = tempPath("out.wav").string();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string stderrHas; // "" for nothing at all
    } table[] = {
        {"float beyond full scale", {"encode", loud.string(), "-o", out, "-q"}, 0,
         "peak2.wav: " + clipped + " samples beyond full scale (+-1.0) clipped"},
        {"float at full scale", {"encode", fullScale.string(), "-o", out, "-q"}, 0, ""},
        {"cut-short WAVE", {"encode", cut.string(), "-o", out, "-q"}, 0,
         "cut.wav: cut short: its header announces 44100 frames, the file holds " + held + "; coding those " + held},
        {"base rate 0", {"encode", f.plain.string(), "-o", out, "--base-rate", "0"}, 2,
         "--base-rate: 0 Hz is no rate"},
        {"a ZOLF stream", {"encode", f.stereo16.string(), "-o", out}, 1,
         "stereo16.wav: is already a ZOLF stream, which would be coded from its data chunk alone; decode it first"},
    };
    for (const auto& c : table) {
        // The first three rows pass -q and two of them still expect a line on stderr: the option
        // silences the report of a success, not a remark about the input.
        const Outcome run = zolf(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << "\nstderr: " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        if (c.stderrHas.empty()) {
            EXPECT_EQ(run.err, "") << c.name;
        } else {
            EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << c.name << "\nstderr: " << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": one line\n" << run.err;
        }
        // A remark still yields a file and a refusal leaves none. The removal after it keeps the
        // next row from being refused over an output that exists.
        EXPECT_EQ(fs::exists(out), c.status == 0) << c.name;
        fs::remove(out);
    }
}

// A setting the encoder refuses is named by the option that chose it, with
// the value given, as a usage error; the encoder's own names for its
// settings stay out of the message.
TEST(ZolfCli, EncodeNamesTheOptionBehindARefusedSetting)
{
    // Writes frames x channels x 2 bytes of 16-bit samples, all bytes 7: the cases are about rates
    // and geometry, so the sound itself may be anything.
    const auto wave = [](int channels, int rate, std::size_t frames, const std::string& name) {
        return zolftest::writeTempFile(zolftest::buildPlainWave(channels, rate, 16, Bytes(frames * channels * 2, 7)),
                                       name)
            .string();
    };
    // Each input rate is there to reach one refusal. 96000 / 44100 is no power of two. 384000 /
    // 96000 is 4, so that case gets past the ratio and fails on the 192000 Hz limit. 2 Hz over a
    // base rate of 1 Hz has a good ratio too and fails on the size of its frames.
    const std::string at96k = wave(2, 96000, 100, "96k.wav");
    const std::string at384k = wave(1, 384000, 100, "384k.wav");
    const std::string at2hz = wave(1, 2, 4000, "2hz.wav");
    const std::string at44k = wave(2, 44100, 100, "44k.wav");
    const std::string out = tempPath("refused-out.wav").string();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // The two geometry cases sit at the ends of the range: 1 x 1 is a single sample, below the
        // least of 2, and 1048576 x 1048576 is 2 to the 40th, far past 32 bits.
        std::string says;
    } cases[] = {
        {"no power-of-two divisor", {at96k, "--base-rate", "44100"},
         "zolf: --base-rate 44100 Hz needs an input at 2, 4, 8... times it, not at 96000 Hz"},
        {"a master above 192 kHz", {at384k, "--base-rate", "96000"},
         "zolf: --base-rate 96000 Hz makes a master of the input, whose 384000 Hz is above the decoder's highest "
         "rate, 192000 Hz"},
        {"a base rate too low for its frames", {at2hz, "--base-rate", "1"},
         "zolf: --base-rate 1 Hz is too low: its frames are too large for the decoder at 32768 Hz"},
        {"one sample a super-frame", {at44k, "--frames", "1", "--samples", "1"},
         "zolf: --frames 1 x --samples 1 must be at least 2"},
        {"super-frames past 32 bits", {at44k, "--frames", "1048576", "--samples", "1048576"},
         "zolf: --frames 1048576 x --samples 1048576 must fit in 32 bits"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"encode", "-o", out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = zolf(arguments);
        EXPECT_EQ(run.status, 2) << c.name << "\nstderr: " << run.err;
        // rfind from position 0 matches at the start or not at all, so the message must open with
        // this text and not merely contain it.
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << c.name << "\nstderr: " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": one line\n" << run.err;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

// What libzolf refuses is told in the command's words: the option the user
// gave, with the value given, and never a name of libzolf's own for it.
TEST(ZolfCli, RefusalsNameTheOptionThatChoseThem)
{
    const Fixtures f;
    // A stream with nothing amiss but its rate of 0. Output rates are multiples of the stream's
    // own, so decode has nothing to work from; it exits with 1 and not 2, as the file is the cause
    // and not the command line.
    zolftest::RandomStreamOptions rateless = streamOptions(28, 16, 2, 0);
    rateless.sampleRate = 0;
    const fs::path noRate = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(rateless)),
                                                    "no-rate.wav");
    const std::string out = tempPath("refusal-out.wav").string();
    const std::string stereo = f.stereo16.string();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        // The figures can be checked by hand: 65536 x 44100 is 2890137600, 132300 is 3 x 44100,
        // and 22050 is half of 44100. 88200 is 2 x 44100, which is why the refusal of the zero
        // geometry, asked for by rate, speaks of factor 2.
        std::string says; // the whole line after "zolf: ", or its start
    } cases[] = {
        {"a factor that is no power of two", {"decode", stereo, "-o", out, "--factor", "3"}, 2,
         stereo + ": --factor 3 is not a power of two; use 1, 2, 4, 8 ..."},
        {"a factor past a WAVE header", {"decode", stereo, "-o", out, "--factor", "65536"}, 2,
         stereo + ": --factor 65536 gives 2890137600 Hz, past 2147483647 Hz, the most a WAVE header holds"},
        {"a rate that is no power-of-two multiple", {"decode", stereo, "-o", out, "--rate", "132300"}, 2,
         stereo + ": --rate 132300 is not a power-of-two multiple of the stream's 44100 Hz; use 44100, 88200, "
                  "176400, ..."},
        {"a rate below the base rate, on verify", {"verify", stereo, "--rate", "22050"}, 2,
         stereo + ": --rate 22050 is not a power-of-two multiple"},
        {"16 bits of a 32-bit stream", {"decode", f.quad32.string(), "-o", out, "--bits", "16"}, 2,
         f.quad32.string() + ": --bits 16: a 32-bit stream decodes to 32-bit samples only"},
        {"24 bits of an 8-bit stream", {"decode", f.mono8.string(), "-o", out, "--bits", "24"}, 2,
         f.mono8.string() + ": --bits 24: an 8-bit stream decodes to 8-bit samples only"},
        {"a stream of no rate", {"decode", noRate.string(), "-o", out}, 1,
         noRate.string() + ": its sample rate is 0, so no output rate can be derived from it"},
        {"a geometry no decoder takes", {"verify", f.zeroFrames.string(), "--rate", "88200"}, 1,
         f.zeroFrames.string() + ": cannot decode at factor 2: frames per super-frame is 0"},
        {"an unknown tag", {"encode", f.plain.string(), "-o", out, "--tag", "mood=calm"}, 2,
         "--tag mood=...: no tag named 'mood'"},
    };
    for (const auto& c : cases) {
        const Outcome run = zolf(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << "\nstderr: " << run.err;
        EXPECT_EQ(run.err.rfind("zolf: " + c.says, 0), 0u) << c.name << "\nstderr: " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": one line\n" << run.err;
        // A message of the library's passed on as it came could carry one of these names, which
        // the user never typed.
        for (const char* libraryName : {"output_bits", "base_rate", "frames_per_super_frame", "samples_per_frame"})
            EXPECT_EQ(run.err.find(libraryName), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

// With --keep-going a damaged stream still yields a whole output: every good
// super-frame as a clean decode gives it, silence in place of each bad one,
// the bad ones named on stderr, exit status 1, the same bytes on any thread
// count and through standard output.
TEST(ZolfCli, KeepGoingWritesSilenceInPlaceOfBadSuperFrames)
{
    const struct {
        const char* name;
        zolftest::RandomStreamOptions stream;
        // Indices count from zero. Between them the cases have bad super-frames side by side,
        // single ones among good ones, and one at the very end of a stream.
        std::vector<std::uint32_t> bad;
        // The byte that makes silence in the output: 8-bit WAVE samples are unsigned with their
        // middle at 0x80, wider ones are signed with theirs at 0.
        std::uint8_t silence;
    } cases[] = {
        {"stereo 16-bit, bad in the middle", [] { auto o = streamOptions(31, 16, 2, 0); o.superFrames = 7; return o; }(),
         {2, 3, 5}, 0x00},
        {"mono 8-bit, unsigned silence", [] { auto o = streamOptions(32, 8, 1, 0); o.superFrames = 5; return o; }(),
         {1, 3}, 0x80},
        // The silence in place of the last super-frame ends at the recorded length.
        {"stereo 16-bit, recorded length, the last one bad", [] {
             // A super-frame is 256 samples, so the recorded length of 868 covers three whole ones
             // and 100 samples of the fourth.
             auto o = streamOptions(33, 16, 2, 0);
             o.superFrames = 4;
             o.recordedFrames = 3 * 256 + 100;
             return o;
         }(),
         {1, 3}, 0x00},
    };
    for (const auto& c : cases) {
        zolftest::ZolfFileLayout layout = zolftest::randomStream(c.stream);
        // The clean file has to be written before the loop below alters the layout: its decode is
        // what the undamaged super-frames are compared with.
        const fs::path clean = zolftest::writeTempFile(zolftest::buildZolfFile(layout), "keep-clean.wav");
        for (std::uint32_t index : c.bad)
            layout.superFrames[index] = Bytes{0x83}; // ends after one code byte
        const fs::path damaged = zolftest::writeTempFile(zolftest::buildZolfFile(layout), "keep-damaged.wav");

        // No --bits is passed, so this is the depth zolf chooses by itself: 32 bits for a 16-bit
        // stream, 8 for an 8-bit one.
        const int outputBits = c.stream.bitsPerSample == 16 ? 32 : c.stream.bitsPerSample;
        Bytes expected = zolftest::decodeAll(clean, 4, c.stream.bitsPerSample, outputBits);
        // Output bytes of one super-frame at the default factor 4: 4 x 64 x 4 x 2 channels x 4
        // bytes = 8192 for the stereo cases, 4 x 64 x 4 x 1 channel x 1 byte = 1024 for the mono
        // one.
        const std::size_t superFrameBytes = std::size_t{c.stream.framesPerSuperFrame} * c.stream.samplesPerFrame * 4 *
                                            c.stream.channelCount * static_cast<std::size_t>(outputBits / 8);
        for (std::uint32_t index : c.bad) {
            const std::size_t from = index * superFrameBytes;
            // The end is capped at what the output holds. With a recorded length of 868, that is
            // 868 x 4 x 8 = 27776 bytes; super-frame 3 starts at 24576, so 3200 bytes are filled.
            // A full 8192 would run past the end of the vector.
            std::fill(expected.begin() + static_cast<std::ptrdiff_t>(from),
                      expected.begin() + static_cast<std::ptrdiff_t>(std::min(expected.size(), from + superFrameBytes)),
                      c.silence);
        }

        const Outcome without = zolf({"decode", damaged.string(), "-o", tempPath("keep.wav").string()});
        EXPECT_EQ(without.status, 1) << c.name;
        EXPECT_FALSE(fs::exists(tempPath("keep.wav"))) << c.name << ": without the flag nothing is written";

        // Filled by the run on one thread. The run on four and the one to stdout must then repeat
        // it to the byte, header included, which the comparison of samples alone would not cover.
        std::string fileBytes;
        for (const char* threads : {"1", "4"}) {
            const fs::path out = tempPath(std::string("keep-j") + threads + ".wav");
            const Outcome run = zolf({"decode", damaged.string(), "-o", out.string(), "--keep-going", "-j", threads});
            EXPECT_EQ(run.status, 1) << c.name << " -j " << threads << ": " << run.err;
            for (std::uint32_t index : c.bad)
                EXPECT_NE(run.err.find("super-frame " + std::to_string(index) + " of " +
                                       std::to_string(c.stream.superFrames) + " cannot be decoded"),
                          std::string::npos)
                    << c.name << " -j " << threads << "\n" << run.err;
            EXPECT_NE(run.err.find(std::to_string(c.bad.size()) + " of " + std::to_string(c.stream.superFrames) +
                                   " super-frames cannot be decoded"),
                      std::string::npos)
                << c.name << "\n" << run.err;
            // This also shows that a bad super-frame leaves its neighbours alone: outside the
            // silenced ranges, the expected bytes are those of the clean decode.
            EXPECT_TRUE(readWave(out).samples == expected) << c.name << " -j " << threads << ": sample bytes differ";
            const std::string bytes = slurp(out);
            if (fileBytes.empty())
                fileBytes = bytes;
            EXPECT_EQ(bytes, fileBytes) << c.name << ": -j " << threads << " wrote other bytes";
            fs::remove(out);
        }
        const Outcome toStdout = zolf({"decode", damaged.string(), "-o", "-", "--keep-going", "-j", "4"});
        EXPECT_EQ(toStdout.status, 1) << c.name << ": " << toStdout.err;
        EXPECT_EQ(toStdout.out, fileBytes) << c.name << ": a stream gets the bytes of the file";
        fs::remove(clean);
        fs::remove(damaged);
    }
}

// Every sample of a sound file as libsndfile reads it back: the file's
// samples in the top bits of an int.
std::vector<int> samplesOf(const fs::path& file, int* format)
{
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    // A failed open leaves *format as it was, so callers set it to 0 beforehand.
    if (sound == nullptr)
        return {};
    std::vector<int> samples(static_cast<std::size_t>(info.frames * info.channels));
    // sf_read_int scales samples to the full width of int: a 24-bit 0x123456 comes back as
    // 0x12345600. Files of different depths can so be compared value by value.
    const sf_count_t read = sf_read_int(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(sound);
    // Shrinks the vector to what was really read, so that its size is a measure of the data and
    // not of what the header announces.
    samples.resize(static_cast<std::size_t>(read));
    *format = info.format;
    return samples;
}

TEST(ZolfCli, DecodesToOtherFileTypesAndTo24BitsExactly)
{
    const Fixtures f;
    const fs::path reference = tempPath("reference.wav");
    // The 32-bit decode against which the other outputs made from quad32 are held.
    ASSERT_EQ(zolf({"decode", f.quad32.string(), "-o", reference.string(), "--quiet"}).status, 0);
    int referenceFormat = 0;
    const std::vector<int> decoded = samplesOf(reference, &referenceFormat);
    ASSERT_FALSE(decoded.empty());
    // The truncation toward zero differs from a floor only on negative values
    // that are not a multiple of 256; the fixture must have them.
    ASSERT_TRUE(std::any_of(decoded.begin(), decoded.end(), [](int v) { return v < 0 && v % 256 != 0; }));
    std::vector<int> truncated24;
    // What 24 bits keep of a 32-bit sample: dividing by 256 drops the low byte toward zero, and
    // multiplying puts the rest back at the top, where samplesOf reports it. -300 becomes -256,
    // while a floor, such as an arithmetic shift makes, would give -512.
    for (int v : decoded)
        truncated24.push_back(v / 256 * 256);

    struct Case {
        const char* name;
        // Points into f, so that comparing addresses further down tells which rows were decoded
        // from quad32 and have a reference.
        const fs::path* input;
        std::vector<std::string> options;
        const char* output;
        int status;
        const char* says; // on stdout when decoded, else on stderr
        int format;       // what libsndfile reads back
    };
    // FLAC does not follow the 32-bit default: a 32-bit stream becomes 24-bit when no depth is
    // asked for, while an explicit --bits 32 is refused as a usage error. --type wins over the
    // extension, so t.wav can hold FLAC, and t.FLAC shows that capitals in the extension do not
    // matter.
    const std::vector<Case> table = {
        {"flac from the extension takes 24 bits", &f.quad32, {}, "t.flac", 0, "FLAC, 4 channels",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"flac by --type", &f.quad32, {"--type", "flac"}, "t.wav", 0, "24-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"flac of 16 bits", &f.stereo16, {"--bits", "16"}, "t.flac", 0, "16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"flac of an 8-bit stream", &f.mono8, {}, "t.FLAC", 0, "8-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8},
        {"wav of 24 bits", &f.quad32, {"--bits", "24"}, "t.wav", 0, "WAVE", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
        {"w64", &f.stereo16, {}, "t.w64", 0, "Wave64", SF_FORMAT_W64 | SF_FORMAT_PCM_32},
        {"rf64", &f.stereo16, {"--bits", "16"}, "t.rf64", 0, "RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
        {"aiff of 24 bits", &f.quad32, {"--bits", "24"}, "t.aif", 0, "AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {"no extension is wave", &f.stereo16, {}, "t", 0, "WAVE", SF_FORMAT_WAVEX | SF_FORMAT_PCM_32},
        {"another extension with --type", &f.stereo16, {"--type", "wav"}, "t.raw", 0, "WAVE", SF_FORMAT_WAVEX | SF_FORMAT_PCM_32},
        {"another extension", &f.stereo16, {}, "t.raw", 2, ".raw is not a type zolf writes", 0},
        {"flac of 32 bits", &f.quad32, {"--bits", "32"}, "t.flac", 2, "use --bits 24 or --bits 16", 0},
        {"unknown type", &f.stereo16, {"--type", "ogg"}, "t.wav", 2, "--type ogg", 0},
        {"24 bits of an 8-bit stream", &f.mono8, {"--bits", "24"}, "t.wav", 2, "8-bit samples only", 0},
        {"flac to a stream", &f.stereo16, {"--type", "flac"}, "-", 2, "not written to a stream", 0},
        {"24 bits to a stream", &f.stereo16, {"--bits", "24"}, "-", 2, "not written to a stream", 0},
    };
    for (const Case& c : table) {
        // A name of its own for each case (an existing output is refused);
        // the test's own prefix would give a bare name an extension.
        static int cases = 0;
        const fs::path named = tempPath(std::to_string(++cases) + c.output);
        // Three kinds of output: stdout for "-", the numbered path for a name with an extension,
        // and for the bare "t" a file such as bare9 in the same directory, which has none.
        const fs::path out = c.output == std::string("-")        ? fs::path("-")
                             : fs::path(c.output).has_extension() ? named
                                                                  : named.parent_path() / ("bare" + std::to_string(cases));
        std::vector<std::string> arguments = {"decode", c.input->string(), "-o", out.string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome run = zolf(arguments);
        ASSERT_EQ(run.status, c.status) << c.name << "\nstderr: " << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.says), std::string::npos)
            << c.name << "\nstdout: " << run.out << "\nstderr: " << run.err;
        if (c.status != 0) {
            // "-" names no file that could have been left behind, so it is let through.
            EXPECT_TRUE(out == "-" || !fs::exists(out)) << c.name << " left an output";
            continue;
        }
        int format = 0;
        const std::vector<int> written = samplesOf(out, &format);
        // libsndfile may report a byte order along with the format. It is masked off because the
        // table names just the container and the sample type.
        EXPECT_EQ(format & ~SF_FORMAT_ENDMASK, c.format) << c.name;
        if (c.input == &f.quad32) {
            // The depth found in the file chooses the reference, not the options: a row may get 24
            // bits by asking for them or by writing FLAC.
            const bool is24 = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24;
            EXPECT_TRUE(written == (is24 ? truncated24 : decoded)) << c.name;
        }
        if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
            const Outcome info = zolf({"info", out.string()});
            EXPECT_NE(info.out.find(": FLAC file, not a ZOLF stream"), std::string::npos) << c.name << "\n" << info.out;
        }
        fs::remove(out);
    }
    fs::remove(reference);
}

// "-" reads standard input: the same results as naming the file, and a
// clear error, naming standard input, when there is nothing there.
TEST(ZolfCli, DashReadsStandardInputAsTheFileItself)
{
    const Fixtures f;
    const std::string fromFile = tempPath("from-file.wav").string();
    const std::string fromStdin = tempPath("from-stdin.wav").string();
    const struct {
        const char* name;
        fs::path fed;
        // "@" stands for the input and "#" for the output, which `with` fills in below, so both
        // runs are the same command but for those two words.
        std::vector<std::string> named; // the file named; "-" in its place reads it
        // Only whether this is null counts: with null, what the two runs print is compared,
        // otherwise the files they write.
        const std::string* written;     // the output file both runs write, or none
    } table[] = {
        {"info", f.stereo16, {"info", "@"}, nullptr},
        {"info --json", f.quad32, {"info", "@", "--json"}, nullptr},
        {"verify", f.mono8, {"verify", "@"}, nullptr},
        {"decode to standard output", f.stereo16, {"decode", "@", "-o", "-"}, nullptr},
        {"decode to a file", f.quad32, {"decode", "@", "-o", "#", "-f"}, &fromFile},
        {"encode to a file", f.plain, {"encode", "@", "-o", "#", "-q", "-f"}, &fromFile},
    };
    for (const auto& c : table) {
        auto with = [&](const std::string& input, const std::string& output) {
            std::vector<std::string> arguments = c.named;
            for (std::string& argument : arguments)
                argument = argument == "@" ? input : argument == "#" ? output : argument;
            return arguments;
        };
        const Outcome named = zolf(with(c.fed.string(), fromFile));
        const std::string namedBytes = c.written ? slurp(fromFile) : "";
        // The same file goes in as standard input, so zolf gets its bytes without being told its
        // name.
        const Outcome piped = zolf(with("-", fromStdin), c.fed);
        EXPECT_EQ(named.status, 0) << c.name << ": " << named.err;
        EXPECT_EQ(piped.status, 0) << c.name << ": " << piped.err;
        if (c.written) {
            EXPECT_FALSE(namedBytes.empty()) << c.name;
            EXPECT_EQ(slurp(fromStdin), namedBytes) << c.name;
        } else {
            // The named run prints the path where the other says "standard input", so the path is
            // replaced before comparing. The search goes on from the place just replaced and comes
            // to an end, as the new text does not contain the path.
            std::string expected = named.out;
            const std::string fedName = c.fed.string();
            for (auto at = expected.find(fedName); at != std::string::npos; at = expected.find(fedName, at))
                expected.replace(at, fedName.size(), "standard input");
            EXPECT_EQ(piped.out, expected) << c.name;
        }
        EXPECT_FALSE(fs::exists("-")) << c.name;
    }
    // zolf() gets no input file here, so standard input is /dev/null and holds no bytes. All four
    // commands must tell of it alike, with status 1 and not as a usage error.
    for (const char* command : {"info", "verify", "decode", "encode"}) {
        std::vector<std::string> arguments = {command, "-"};
        if (std::string(command) == "decode" || std::string(command) == "encode")
            arguments.insert(arguments.end(), {"-o", fromStdin});
        const Outcome run = zolf(arguments);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("standard input: is empty"), std::string::npos) << command << ": " << run.err;
    }
    fs::remove(fromFile);
    fs::remove(fromStdin);
}

namespace {

// Writes a sine in whatever container and sample type `format` names. The doubles are fractions of
// full scale, which libsndfile converts to the file's own type, and half scale keeps them clear of
// clipping. `frames` counts samples per channel, so the vector holds frames x channels of them,
// interleaved.
fs::path writePcm(const std::string& name, int channels, int rate, int format, int frames)
{
    const fs::path file = tempPath(name);
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    std::vector<double> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5 * std::sin(0.003 * static_cast<double>(i));
    sf_writef_double(sound, samples.data(), frames);
    sf_close(sound);
    return file;
}

// The version from anywhere, unknown options named before anything else is
// missing, and each command's help with its own examples.
TEST(ZolfCli, VersionUnknownOptionsAndEachCommandsHelp)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string inOutput; // in stdout and stderr together
        // Words of the complaint that must not be given instead: "required" in the output would
        // mean that a missing argument was told and not the unknown option.
        std::string notInOutput;
    };
    const std::string version = std::string("zolf ") + ZOLF_VERSION;
    // The row with --versio shows that the beginning of an option's name is not taken for the
    // option. The help rows look for the command's own example and for the absence of another
    // command's.
    const Case cases[] = {
        {{"-V"}, 0, version, ""},
        {{"--version"}, 0, version, ""},
        {{"decode", "--version"}, 0, version, "required"},
        {{"--versio"}, 2, "unknown option --versio", "subcommand"},
        {{"decode", "--bogus", "x"}, 2, "zolf decode: unknown option --bogus", "required"},
        {{"info", "--extra", "a.wav"}, 2, "unknown option --extra", "required"},
        {{"--json"}, 2, "unknown option --json", ""},
        {{"decode", "--help"}, 0, "zolf decode song.wav -o song-hires.wav", "zolf encode song.flac"},
        {{"encode", "--help"}, 0, "zolf encode song.flac -o song.wav", "zolf decode song.wav"},
        {{"info", "--help"}, 0, "zolf info song.wav", "zolf verify song.wav"},
        {{"verify", "--help"}, 0, "zolf verify song.wav", "zolf info song.wav"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const Outcome run = zolf(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // The two streams are searched as one, so a row does not fix which of them a text goes to.
        const std::string all = run.out + run.err;
        EXPECT_NE(all.find(c.inOutput), std::string::npos) << all;
        // An empty string is found in any text, so for rows without a forbidden text the check has
        // to be left out.
        if (!c.notInOutput.empty()) {
            EXPECT_EQ(all.find(c.notInOutput), std::string::npos) << all;
        }
    }
}

// A file cut inside its data chunk is named for what it is, with both
// counts, whether it was a ZOLF stream or not.
TEST(ZolfCli, AFileCutInsideItsDataChunkIsSaidToBeCut)
{
    std::ifstream in(ZOLF_FITTED_ETUDE, std::ios::binary);
    // 60000 bytes end well inside a data chunk of 352257. Less the 44 bytes ahead of the samples,
    // 59956 are left, and at 2 bytes a sample that makes the 29978 samples per channel that info
    // must give.
    std::string bytes(60000, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const fs::path cut = tempPath("cut.wav");
    std::ofstream(cut, std::ios::binary) << bytes;

    const Outcome info = zolf({"info", cut.string()});
    // To info a cut file is one more thing to describe, so it succeeds; verify, which is asked
    // whether the file decodes, exits with 1 further down.
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("WAVE file cut short, not a ZOLF stream"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("352257 bytes announced, 59956 in the file"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("29978 samples per channel"), std::string::npos) << info.out;

    const nlohmann::json json = nlohmann::json::parse(zolf({"info", "--json", cut.string()}).out);
    EXPECT_EQ(json["cutShort"]["announcedBytes"], 352257);
    EXPECT_EQ(json["cutShort"]["heldBytes"], 59956);

    const Outcome verify = zolf({"verify", cut.string()});
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("the file holds 59956 of them: the file is cut short"), std::string::npos) << verify.err;
    EXPECT_EQ(verify.err.find("plays as it is"), std::string::npos) << verify.err;
}

// Many inputs in one command: names derived beside each input or in
// --output-dir, a bad file told and passed over, the worst status, a total
// line; nothing replaced without -f.
TEST(ZolfCli, ManyFilesGetDerivedNamesAndOneBadFileStopsNoOther)
{
    const Fixtures f;
    const fs::path folder = tempPath("many");
    fs::create_directories(folder / "out");
    const fs::path first = folder / "first.wav";
    const fs::path second = folder / "second.wav";
    fs::copy_file(f.plain, first);
    fs::copy_file(f.plain, second);

    // The text file stands between two good ones, so second.zolf.wav can appear only if zolf goes
    // on after the failure. That one failure is enough to make the status of the whole run 1.
    const Outcome encoded = zolf({"encode", first.string(), f.text.string(), second.string(), "-q"});
    EXPECT_EQ(encoded.status, 1) << encoded.err;
    EXPECT_TRUE(fs::exists(folder / "first.zolf.wav"));
    EXPECT_TRUE(fs::exists(folder / "second.zolf.wav"));
    EXPECT_NE(encoded.err.find("notes.txt"), std::string::npos) << encoded.err;

    // Derived names drop the ".zolf" that encode added: first.wav was coded to first.zolf.wav, and
    // that decodes to first.flac, here in the directory that --output-dir names.
    const std::vector<std::string> decodeBoth = {"decode", (folder / "first.zolf.wav").string(),
                                                 (folder / "second.zolf.wav").string(), "--type", "flac",
                                                 "--output-dir", (folder / "out").string()};
    const Outcome decoded = zolf(decodeBoth);
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_TRUE(fs::exists(folder / "out" / "first.flac"));
    EXPECT_TRUE(fs::exists(folder / "out" / "second.flac"));
    EXPECT_NE(decoded.out.find("decoded 2 files: 2 ok, 0 failed"), std::string::npos) << decoded.out;

    // Again: both exist, so both are refused, until -f.
    const Outcome again = zolf(decodeBoth);
    EXPECT_EQ(again.status, 1);
    // One line for each refused file. The count of 2 also shows that the first refusal did not
    // keep the second file from being tried.
    EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 2) << again.err;
    EXPECT_NE(again.err.find("first.flac: exists; -f (--force) replaces it"), std::string::npos) << again.err;
    std::vector<std::string> forced = decodeBoth;
    forced.push_back("-f");
    EXPECT_EQ(zolf(forced).status, 0);

    // Without --type the derived name carries the rate.
    const Outcome wave = zolf({"decode", (folder / "first.zolf.wav").string(), "--factor", "2", "-q"});
    EXPECT_EQ(wave.status, 0) << wave.err;
    // 2 x 44100 = 88200. With the rate in its name the output stays clear of first.wav, the input
    // of the encode, which lies in the same folder.
    EXPECT_TRUE(fs::exists(folder / "first.88200.wav"));

    const Outcome verified = zolf({"verify", (folder / "first.zolf.wav").string(), f.malformed.string()});
    EXPECT_EQ(verified.status, 1);
    EXPECT_NE(verified.out.find("verified 2 files: 1 ok, 1 failed"), std::string::npos) << verified.out;

    const Outcome described = zolf({"info", "--json", (folder / "first.zolf.wav").string(), f.plain.string()});
    EXPECT_EQ(described.status, 0) << described.err;
    const nlohmann::json objects = nlohmann::json::parse(described.out);
    // Several inputs give an array with an object for each, in the order they were named; a single
    // input gives the bare object that other tests read.
    ASSERT_TRUE(objects.is_array());
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1]["isZolf"], false);
}

// The moment a temporary output appears is the one a signal is most likely
// to leave it behind: inotify tells the test the instant the file is
// created, and the signal goes at once, many times over.
TEST(ZolfCli, ASignalTheMomentTheTemporaryFileAppearsLeavesNothing)
{
    const Fixtures f;
    const fs::path folder = tempPath("window");
    fs::create_directories(folder);
    const fs::path out = folder / "out.wav";
    const fs::path reference = tempPath("window-reference.wav");
    // An undisturbed decode of the same stream gives the bytes that a round may leave behind when
    // its signal comes late.
    ASSERT_EQ(zolf({"decode", f.stereo16.string(), "-o", reference.string(), "--quiet"}).status, 0);
    const std::string complete = slurp(reference);
    // The watch is in place before the first child starts, and inotify queues events until they
    // are read, so the creation cannot slip by. IN_CLOEXEC keeps the descriptor out of the zolf
    // processes.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Only creations are watched. Renaming a file within the folder and removing out.wav raise
    // events of other kinds, so a round leaves nothing in the queue that would wake the next one
    // too early, as long as a decode creates just one file here.
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    int interrupted = 0;
    for (int round = 0; round < 24; ++round) {
        // 24 rounds give each of the three signals 8 tries.
        const int signalNumber = round % 3 == 0 ? SIGINT : round % 3 == 1 ? SIGTERM : SIGHUP;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(ZOLF_BINARY, ZOLF_BINARY, "decode", f.stereo16.c_str(), "-o", out.c_str(), "-f", "--quiet",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // read fills the buffer with inotify_event records, so it has to be aligned as they are.
        alignas(inotify_event) char events[4096];
        const ssize_t got = read(watch, events, sizeof events); // blocks until the file is made
        kill(child, signalNumber);
        int status = 0;
        waitpid(child, &status, 0);
        // Checked only after waitpid, so that a failed read does not end the test with a child
        // still to be waited for.
        ASSERT_GT(got, 0);
        // A signal after the rename finds the output complete.
        if (WIFSIGNALED(status)) {
            ++interrupted;
            EXPECT_EQ(WTERMSIG(status), signalNumber);
            // The signal may end the process just after the rename. An output is then allowed to
            // exist, but only a whole one: part of a file under its final name is what this looks
            // for.
            if (fs::exists(out)) {
                EXPECT_EQ(slurp(out), complete) << "round " << round;
            }
        }
        EXPECT_FALSE(hasTemporaryFileFor(out)) << "round " << round;
        fs::remove(out);
    }
    close(watch);
    // If every round had ended in an ordinary exit, the loop would have shown nothing about
    // interruption.
    EXPECT_GT(interrupted, 0) << "no signal arrived while the decode ran";
}

// Tags go from the input through the stream into decoded files; --tag adds
// or replaces one, --no-tags drops the input's.
TEST(ZolfCli, TagsSurviveEncodeAndDecode)
{
    const Fixtures f;
    const fs::path input = tempPath("tagged-input.wav");
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* sound = sf_open(input.c_str(), SFM_WRITE, &info);
        ASSERT_NE(sound, nullptr);
        // The input brings a title and an album, and encode is given a title and an artist, so the
        // three ways a tag can go are all covered: replaced, kept and added.
        sf_set_string(sound, SF_STR_TITLE, "Old title");
        sf_set_string(sound, SF_STR_ALBUM, "An album");
        const std::vector<short> samples(9000, 1000);
        sf_write_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(sound);
    }
    const fs::path stream = tempPath("tagged.zolf.wav");
    // ARTIST in capitals must come out under the name artist, the form in which info lists it.
    ASSERT_EQ(zolf({"encode", input.string(), "-o", stream.string(), "-q", "--tag", "title=Étude", "--tag",
                    "ARTIST=Someone"})
                  .status,
              0);
    const nlohmann::json info = nlohmann::json::parse(zolf({"info", "--json", stream.string()}).out);
    EXPECT_EQ(info["tags"], (nlohmann::json{{"title", "Étude"}, {"album", "An album"}, {"artist", "Someone"}}));
    EXPECT_NE(zolf({"info", stream.string()}).out.find("Étude"), std::string::npos);

    // sox, a reader of plain WAVE, still reads the tagged stream's data chunk.
    const fs::path viaSox = tempPath("tagged-sox.wav");
    // Needs sox on the PATH; without it the shell reports a failure and the test stops here.
    ASSERT_EQ(std::system(("sox " + quoted(stream.string()) + " " + quoted(viaSox.string())).c_str()), 0);
    const fs::path base = tempPath("tagged-base.wav");
    ASSERT_EQ(zolf({"decode", stream.string(), "--factor", "1", "--bits", "16", "-o", base.string(), "-q"}).status, 0);
    int format = 0;
    std::vector<int> soxSamples = samplesOf(viaSox, &format);
    const std::vector<int> baseSamples = samplesOf(base, &format);
    ASSERT_EQ(baseSamples.size(), 9000u);
    // sox does not know the recorded length and returns the data chunk to its end, with whatever
    // fills up the last super-frame. Only the first 9000 samples answer to the input, so the rest
    // is cut off before comparing.
    ASSERT_GE(soxSamples.size(), baseSamples.size());
    soxSamples.resize(baseSamples.size());
    // At factor 1 and 16 bits a decode must give just the samples that an ordinary WAVE reader
    // finds in the data chunk.
    EXPECT_EQ(soxSamples, baseSamples);

    for (const char* type : {"flac", "wav"}) {
        SCOPED_TRACE(type);
        const fs::path decoded = tempPath(std::string("tagged-decoded.") + type);
        ASSERT_EQ(zolf({"decode", stream.string(), "-o", decoded.string(), "-q"}).status, 0);
        SF_INFO read{};
        SNDFILE* sound = sf_open(decoded.c_str(), SFM_READ, &read);
        ASSERT_NE(sound, nullptr);
        // Read back through libsndfile and not through zolf's own info, so the tags are shown to
        // be where other programs can find them, in either container.
        EXPECT_STREQ(sf_get_string(sound, SF_STR_TITLE), "Étude");
        EXPECT_STREQ(sf_get_string(sound, SF_STR_ARTIST), "Someone");
        sf_close(sound);
    }

    const fs::path bare = tempPath("bare.zolf.wav");
    ASSERT_EQ(zolf({"encode", input.string(), "-o", bare.string(), "-q", "--no-tags"}).status, 0);
    // No tags means an empty object under "tags", not a missing key.
    EXPECT_EQ(nlohmann::json::parse(zolf({"info", "--json", bare.string()}).out)["tags"], nlohmann::json::object());
    EXPECT_EQ(zolf({"encode", input.string(), "-o", tempPath("x.wav").string(), "--tag", "mood=calm"}).status, 2);
}

} // namespace

// What goes in comes out as long at every rate: the encoder records the
// input's length, and decode, info and players stop there.
TEST(ZolfCli, RoundTripsKeepTheLength)
{
    const struct {
        const char* name;
        // channels, rate, format and frames describe the input. baseRate is the rate of the stream
        // made from it, which differs only for the master, where it is 176400 / 4 = 44100.
        int channels, rate, format, frames;
        std::vector<std::string> encodeOptions;
        int baseRate;
    } inputs[] = {
        {"one sample", 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, {}, 44100},
        {"10001 stereo frames", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 10001, {}, 44100},
        {"big super-frames", 2, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 30000, {"--frames", "256", "--samples", "4096"},
         48000},
        // A master of 1001 frames at 176.4 kHz: 250.25 base-rate samples.
        {"master", 2, 176400, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1001, {"--base-rate", "44100"}, 44100},
    };
    for (const auto& c : inputs) {
        // One name serves all the rows, so WAVE files are written under .flac too, and encode has
        // to go by the contents of a file and not by its extension.
        const fs::path input = writePcm("length-in.flac", c.channels, c.rate, c.format, c.frames);
        const fs::path encoded = tempPath("length.zolf.wav");
        std::vector<std::string> encode = {"encode", input.string(), "-o", encoded.string(), "-q"};
        encode.insert(encode.end(), c.encodeOptions.begin(), c.encodeOptions.end());
        const Outcome coded = zolf(encode);
        ASSERT_EQ(coded.status, 0) << c.name << ": " << coded.err;

        for (int factor : {1, 2, 4}) {
            const fs::path out = tempPath("length-out.wav");
            const Outcome run = zolf({"decode", encoded.string(), "-o", out.string(), "--factor", std::to_string(factor)});
            ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
            // Lengths are rounded up to a whole sample; adding rate - 1 before the division does
            // that. For the master, 1001 x 44100 / 176400 = 250.25 gives 251 at factor 1, 500.5
            // gives 501 at factor 2, and factor 4 gives 1001 again. The product needs 64 bits:
            // 30000 x 48000 x 4 is 5760000000.
            const std::int64_t expected =
                (static_cast<std::int64_t>(c.frames) * c.baseRate * factor + c.rate - 1) / c.rate;
            EXPECT_EQ(readWave(out).info.frames, expected) << c.name << " at factor " << factor;
            EXPECT_NE(run.out.find(std::to_string(expected) + " samples per channel"), std::string::npos)
                << c.name << ": " << run.out;
            const Outcome piped = zolf({"decode", encoded.string(), "-o", "-", "--factor", std::to_string(factor)});
            EXPECT_TRUE(piped.out == slurp(out)) << c.name << ": a stream is as long as the file";
            fs::remove(out);
        }
        const Outcome info = zolf({"info", encoded.string()});
        EXPECT_NE(info.out.find("recorded length        " + std::to_string(c.frames) + " samples at " +
                                std::to_string(c.rate) + " Hz"),
                  std::string::npos)
            << c.name << ": " << info.out;
        // What is recorded are the input's own frames and rate, not a count at the base rate: for
        // the master 1001 at 176400. A count of 251 at 44100 could not give back 1001 at factor 4,
        // as 4 x 251 is 1004.
        const nlohmann::json json = nlohmann::json::parse(zolf({"info", encoded.string(), "--json"}).out);
        EXPECT_EQ(json["recordedLength"], nlohmann::json({{"frames", c.frames}, {"rate", c.rate}})) << c.name;
        // The next row uses the same names, and encode refuses an output that exists.
        fs::remove(input);
        fs::remove(encoded);
    }
}

// A length chunk that cannot belong to the stream is ignored, and said so.
TEST(ZolfCli, ALengthThatDoesNotFitIsIgnoredAndNamed)
{
    zolftest::RandomStreamOptions options = streamOptions(41, 16, 2, 0);
    options.recordedFrames = 3 * 256 + 1; // one past the last super-frame
    const fs::path file = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), "unfit.wav");
    const Outcome verify = zolf({"verify", file.string()});
    // The super-frames themselves are good, so verify succeeds. info must then go by what they
    // hold, 3 x 256 = 768 samples, and not by the 769 recorded.
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_NE(verify.out.find("its length chunk does not fit the stream and is ignored"), std::string::npos)
        << verify.out;
    const Outcome info = zolf({"info", file.string()});
    EXPECT_NE(info.out.find("a length chunk that does not fit the stream, ignored"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("(768 samples per channel)"), std::string::npos) << info.out;
}

// Peak memory of zolf on small files that once took gigabytes: decoders
// sized by a stream's words for super-frames the file does not hold or
// cannot decode, and an encoder fitting a 1 Hz input at 131072 Hz.
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZOLF_CLI_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// GCC announces its sanitizers by the macros tested first, Clang by __has_feature. The test stands
// in an #if of its own because a compiler without __has_feature could not parse it in the same
// line.
#define ZOLF_CLI_SANITIZED 1
#endif
#endif
#ifdef ZOLF_CLI_SANITIZED
// A sanitizer's shadow memory and quarantine say nothing of zolf's own.
constexpr bool measuresMemory = false;
#else
// In an ordinary build the limits apply. Under a sanitizer only the status and the messages of the
// same runs are checked.
constexpr bool measuresMemory = true;
#endif

struct Measured {
    Outcome outcome;
    // The child's ru_maxrss, which Linux gives in kilobytes. It stays 0 when the child could not
    // be started or waited for.
    long peakKb = 0;
};

// One run in a child of its own, whose peak resident size wait4 gives:
// RUSAGE_CHILDREN would give the largest of every child so far.
Measured measured(const std::vector<std::string>& arguments)
{
    const fs::path out = tempPath("measured-stdout");
    const fs::path err = tempPath("measured-stderr");
    // Built before the fork, so that the child has nothing to allocate between fork and exec. The
    // pointers lead into `arguments`, which outlives the call; execv does not write through them,
    // though its signature lacks the const.
    std::vector<char*> argv{const_cast<char*>(ZOLF_BINARY)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The child makes the redirections that zolf() leaves to a shell, so that the process
        // waited for, and measured, is zolf itself.
        const int in = ::open("/dev/null", O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
            _exit(127);
        execv(ZOLF_BINARY, argv.data());
        _exit(127);
    }
    Measured run;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        // The same convention as in zolf(): an ordinary exit gives its code, anything else -1.
        run.outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKb = usage.ru_maxrss;
    }
    run.outcome.out = slurp(out);
    run.outcome.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

struct MemoryCase {
    std::string name;
    std::vector<std::string> arguments;
    int status;
    std::string says; // on stdout or stderr
};

// Status and message are checked in any build, the memory only where measuresMemory allows it. A
// peak of 0 would pass as below the limit, so it is ruled out first: it means that nothing was
// measured.
void expectWithin(const MemoryCase& c, long limitKb)
{
    const Measured run = measured(c.arguments);
    EXPECT_EQ(run.outcome.status, c.status) << c.name << "\nstderr: " << run.outcome.err;
    EXPECT_NE((run.outcome.out + run.outcome.err).find(c.says), std::string::npos)
        << c.name << "\nstdout: " << run.outcome.out << "\nstderr: " << run.outcome.err;
    if (measuresMemory) {
        EXPECT_GT(run.peakKb, 0) << c.name;
        EXPECT_LT(run.peakKb, limitKb) << c.name << ": peak resident size " << run.peakKb << " kB";
    }
}

// The streams of the browser's memory checks (web/tests/make_fixtures.cpp),
// at the default factor 4: 1440 x 4096 blocks, just over maxDecoderBytes
// with the 64-bit item sizes; 1024 x 4096, under it, both with less than a
// super-frame of samples; 65535 channels of 64 blocks, 0.97 GB, whose eight
// super-frames of 32 code bytes end 32 channels in.
fs::path memoryStream(const std::string& name, std::uint32_t frames, std::uint32_t samples,
                      std::uint32_t channels, std::uint32_t anchors, std::uint32_t superFrames)
{
    // The large numbers go into the layout's geometry, while the super-frames in the file are 32
    // bytes each and at most eight. The file stays small however much it claims, which is what the
    // memory checks need.
    zolftest::ZolfFileLayout layout;
    layout.framesPerSuperFrame = frames;
    layout.samplesPerFrame = samples;
    layout.channelCount = channels;
    layout.anchors.assign(anchors, 1000);
    layout.superFrames.assign(superFrames, Bytes(32, zolftest::codeOf(zolftest::flatBlock(6))));
    return zolftest::writeTempFile(zolftest::buildZolfFile(layout), name);
}

} // namespace

// The verdicts are those the browser build gives (web/tests/api.test.mjs);
// verify runs one decoder, as a browser stream does.
TEST(ZolfCliMemory, DecodersOfSmallFilesStaySmall)
{
    // A super-frame is 1440 x 4096 = 5898240 samples here and 1024 x 4096 = 4194304 in the next
    // file, on the two sides of the limit at factor 4. Both files hold no super-frame at all, so
    // memory used in proportion to the geometry would be spent on nothing.
    const std::string over = memoryStream("over.wav", 1440, 4096, 1, 18000, 0).string();
    const std::string under = memoryStream("under.wav", 1024, 4096, 1, 18000, 0).string();
    const std::string wide = memoryStream("wide.wav", 1, 64, 65535, 8 * 64, 8).string();
    const std::string tooLarge = "over.wav: cannot decode at factor 4: its super-frames are too large to decode";
    // Over the limit info still succeeds and lists the factors that fit, 1 and 2, while decode and
    // verify at the default factor 4 are refused. Under it, all three succeed on a stream of 0
    // super-frames.
    const MemoryCase cases[] = {
        {"info over the limit", {"info", over}, 0, "output rates           44100, 88200 Hz (factors 1, 2)"},
        {"verify over the limit", {"verify", over, "-j", "1"}, 1, tooLarge},
        {"decode over the limit", {"decode", over, "-o", "-"}, 1, tooLarge},
        {"info under the limit", {"info", under}, 0, "super-frames           0 of 4194304 samples"},
        {"verify under the limit", {"verify", under, "-j", "1"}, 0, "all 0 super-frames decode cleanly"},
        {"decode under the limit", {"decode", under, "-o", "-"}, 0, ""},
        {"info of 65535 channels", {"info", wide}, 0, "channelCount           65535"},
        {"verify 65535 channels", {"verify", wide, "-j", "1"}, 1,
         "super-frame 0: the code section runs past the bytes of the super-frame"},
    };
    // The limit is 100 x 1024 kB, or 100 MB: about a tenth of what a decoder for the 65535
    // channels would take if it were allocated in full.
    for (const MemoryCase& c : cases)
        expectWithin(c, 100 * 1024);
}

// Refused before anything large is allocated, naming the input's rate, or
// coded within the encoder's bound; a FLAC file cut after its header is
// said to be cut.
TEST(ZolfCliMemory, EncodingTinyInputsStaysWithinTheEncodersBound)
{
    std::vector<MemoryCase> cases;
    // The four lowest rates must be refused and 100 Hz must be coded, so the test sees both sides
    // of the bound, and the coded case has its memory measured as well.
    for (const int rate : {1, 2, 3, 4, 100}) {
        const std::string name = std::to_string(rate) + "hz";
        const fs::path input = writePcm(name + ".wav", 1, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 256);
        const std::string out = tempPath(name + "-out.wav").string();
        if (rate == 100)
            cases.push_back({name, {"encode", input.string(), "-o", out, "-q"}, 0, ""});
        else
            cases.push_back({name, {"encode", input.string(), "-o", out}, 1,
                             input.filename().string() + ": " + std::to_string(rate) +
                                 " Hz is too low a rate to code: its frames are too large for the encoder at "});
    }
    // Sizes the user chose are the user's to change.
    cases.push_back({"1 Hz in frames of 64", {"encode", cases[0].arguments[1], "-o", tempPath("64-out.wav").string(),
                                              "--samples", "64"},
                     2, "--samples 64 is too large for the encoder at 131072 Hz"});
    // One second of sound, written whole and then cut: the header of the copy goes on announcing
    // 44100 frames of which it has none.
    const fs::path flac = writePcm("whole.flac", 2, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100);
    // A FLAC file opens with its STREAMINFO block: 4 + 4 + 34 bytes.
    const fs::path cut = firstBytes(flac, 42, "cut.flac");
    cases.push_back({"cut flac", {"encode", cut.string(), "-o", tempPath("cut-out.wav").string()}, 1,
                     "cut.flac: cut short: its header announces 44100 frames, and the file ends before the first"});
    // Cut at the same place as the file before, this one is refused for its 2 Hz and not for being
    // cut: the rate is judged first.
    const fs::path lowFlac = writePcm("low.flac", 1, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 256);
    cases.push_back({"cut flac at 2 Hz", {"encode", firstBytes(lowFlac, 42, "cut-low.flac").string(), "-o",
                                          tempPath("cut-low-out.wav").string()},
                     1, "cut-low.flac: 2 Hz is too low a rate to code"});
    for (const MemoryCase& c : cases) {
        // 256 x 1024 kB, or 256 MB, for the refusals and the one coded input alike.
        expectWithin(c, 256 * 1024);
        // arguments[3] is the output's name, so each case has to keep the order encode, input, -o,
        // output, with further options after those. The case with --samples 64 likewise takes its
        // input from cases[0].arguments[1], which is the 1 Hz file as long as that rate stays
        // first in the list.
        EXPECT_EQ(fs::exists(c.arguments[3]), c.status == 0) << c.name;
    }
}

// Whatever libsndfile reads is coded at its own precision, its tags with it:
// 8-bit mono stays 8-bit, 24-bit and floating point become 32-bit; a
// double's own value is what is rounded (a lossless 32-bit stream keeps it
// to the last bit a float would lose).
namespace {

// A sine per channel through libsndfile in `format`, with a title and an
// artist where the format holds them.
fs::path writeTagged(const std::string& name, int format, int channels, const std::vector<double>& samples)
{
    const fs::path file = tempPath(name);
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = 44100;
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(sound, nullptr) << name << ": " << sf_strerror(nullptr);
    if (sound == nullptr)
        return file;
    // The results are not checked, because a format may have no place for strings; the `tagged`
    // column of the table says where they are expected to arrive.
    sf_set_string(sound, SF_STR_TITLE, "Fractal Étude");
    sf_set_string(sound, SF_STR_ARTIST, "The ZOLF authors");
    sf_command(sound, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    // The count is in frames, so the number of values is divided by the channels.
    sf_writef_double(sound, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(sound);
    return file;
}

// i / channels is the frame and i % channels + 1 the number of the channel, so the first channel
// moves by 0.02 radians a frame and the second by 0.04. The 0 to 4e-9 added on top is finer than a
// float resolves just below 0.5 (about 3e-8) but coarser than a step of a 32-bit sample (about
// 4.7e-10), so a way through float would lose it and a 32-bit stream can keep it.
std::vector<double> sines(int channels, int frames)
{
    std::vector<double> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5 * std::sin(0.02 * static_cast<double>(i / static_cast<std::size_t>(channels)) *
                                    static_cast<double>(i % static_cast<std::size_t>(channels) + 1)) +
                     1e-9 * static_cast<double>(i % 5);
    return samples;
}

} // namespace

TEST(ZolfCli, EncodesWhatLibsndfileReadsAtItsOwnPrecisionWithItsTags)
{
    const struct {
        const char* name;
        int format;
        int channels;
        int streamBits;
        bool tagged; // the format carries libsndfile's strings
    } inputs[] = {
        {"wav24_stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 32, true},
        {"flac16_stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 16, true},
        {"aiff8_mono.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 8, true},
        {"w64_float_mono.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 1, 32, false},
        {"double_mono.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 32, true},
    };
    for (const auto& c : inputs) {
        SCOPED_TRACE(c.name);
        const fs::path input = writeTagged(c.name, c.format, c.channels, sines(c.channels, 6000));
        const fs::path stream = tempPath(std::string(c.name) + ".zolf.wav");
        const Outcome coded = zolf({"encode", input.string(), "-o", stream.string(), "-q", "-f"});
        ASSERT_EQ(coded.status, 0) << coded.err;
        const nlohmann::json info = nlohmann::json::parse(zolf({"info", "--json", stream.string()}).out);
        EXPECT_EQ(info["fmt"]["bitsPerSample"], c.streamBits);
        EXPECT_EQ(info["zolf"]["channelCount"], c.channels);
        EXPECT_EQ(info["recordedLength"], nlohmann::json({{"frames", 6000}, {"rate", 44100}}));
        if (c.tagged) {
            EXPECT_EQ(info["tags"], (nlohmann::json{{"title", "Fractal Étude"}, {"artist", "The ZOLF authors"}}));
        }
    }

    const std::vector<double> fine = sines(1, 6000);
    const fs::path doubles = writeTagged("fine-double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, fine);
    const fs::path lossless = tempPath("fine-double.zolf.wav");
    // --lossless here and factor 1 in the decode bring back the samples that were coded, so each
    // can be held against the double it was made from.
    ASSERT_EQ(zolf({"encode", doubles.string(), "-o", lossless.string(), "-q", "-f", "--lossless"}).status, 0);
    const fs::path base = tempPath("fine-double-base.wav");
    ASSERT_EQ(zolf({"decode", lossless.string(), "-o", base.string(), "-q", "-f", "--factor", "1"}).status, 0);
    int format = 0;
    const std::vector<int> decoded = samplesOf(base, &format);
    ASSERT_EQ(decoded.size(), fine.size());
    std::size_t floatWouldLose = 0;
    for (std::size_t i = 0; i < fine.size(); ++i) {
        // 2147483648 is 2 to the 31st, full scale for a 32-bit sample: 0.5 becomes 1073741824, and
        // 1e-9 more moves that by about two steps. lround goes to the nearest value, so an encoder
        // that cut the fraction off would fail here.
        ASSERT_EQ(decoded[i], std::lround(fine[i] * 2147483648.0)) << "sample " << i;
        // Counts the samples that a passage through float would have altered. Were there few of
        // them, the exact comparison would say little about doubles keeping their precision, so
        // the test asks for more than half.
        floatWouldLose += static_cast<double>(static_cast<float>(fine[i])) != fine[i] ? 1 : 0;
    }
    EXPECT_GT(floatWouldLose, fine.size() / 2);
}
