// Damaged and hostile files, played one after another in one host: none may
// crash it or keep a file from ending.
#include <gtest/gtest.h>

#include <random>

#include "tests/host/host_session.h"
#include "tests/support/random_stream.h"

namespace zolfhosttest {
namespace {

using zolftest::Bytes;
using zolftest::ZolfFileLayout;

// Each call starts from the same options, so a case differs from the others only by the damage
// done to it.
ZolfFileLayout validLayout()
{
    zolftest::RandomStreamOptions options;
    options.seed = 77;
    return zolftest::randomStream(options);
}

// The name goes into both the file name and the failure messages. It is not unique: the random
// variants share one.
struct Damage {
    const char* name;
    Bytes file;
};

// Builds the cases in two ways: the first ones alter the layout before buildZolfFile runs, the
// later ones alter or replace the finished bytes. Each case starts again from a valid stream, so
// damage doesn't add up.
std::vector<Damage> damagedFiles()
{
    std::vector<Damage> files;
    const auto add = [&](const char* name, const ZolfFileLayout& fixture) {
        files.push_back({name, zolftest::buildZolfFile(fixture)});
    };
    ZolfFileLayout fixture = validLayout();
    fixture.superFrames[1].assign(fixture.superFrames[1].size(), 0x5A); // codes that do not tile the frames
    add("garbageSuperFrame", fixture);
    fixture = validLayout();
    fixture.mapEntries = std::vector<std::uint64_t>{0, 400, 100};
    add("mapRunsBackwards", fixture);
    fixture = validLayout();
    // The 64-bit type is needed for the shift, since 1 << 40 would overflow an int.
    fixture.mapEntries = std::vector<std::uint64_t>{0, std::uint64_t{1} << 40, 100};
    add("mapBeyondFind", fixture);
    fixture = validLayout();
    // This is 15 below the largest signed 32-bit value, so adding even a small offset overflows a
    // signed 32-bit sum.
    fixture.findSize = 0x7FFFFFF0;
    add("findLargerThanFile", fixture);
    fixture = validLayout();
    // At 4 bytes per sample, 2^30 samples come to 2^32 bytes, which wraps to 0 in 32 bits.
    fixture.samplesPerFrame = 1u << 30;
    add("hugeFrames", fixture);
    fixture = validLayout();
    fixture.channelCount = 0;
    add("noChannels", fixture);
    fixture = validLayout();
    fixture.channelCount = 1000;
    add("thousandChannels", fixture);
    fixture = validLayout();
    fixture.domainPositionDivisor = 0;
    add("zeroDivisor", fixture);
    fixture = validLayout();
    fixture.framesPerSuperFrame = 0;
    add("zeroFrames", fixture);

    Bytes truncated = zolftest::buildZolfFile(validLayout());
    // Cutting after the build leaves the sizes already written in the file as they were.
    truncated.resize(truncated.size() - 40);
    files.push_back({"cutInFind", truncated});
    Bytes wide = zolftest::buildZolfFile(validLayout());
    // Offset 34 is the 12-byte RIFF header, 8 bytes of chunk header and 14 bytes into the chunk,
    // so fmt has to come first.
    wide[34] = 24; // bitsPerSample of the fmt chunk
    files.push_back({"24bitSamples", wide});
    files.push_back({"empty", Bytes{}});
    // The RIFF size of 4 covers just the WAVE tag, so the header is consistent but no chunk
    // follows.
    files.push_back({"riffOnly", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}});

    // Random bytes changed anywhere after the RIFF header.
    std::mt19937 random(2024);
    const Bytes valid = zolftest::buildZolfFile(validLayout());
    for (int variant = 0; variant < 8; ++variant) {
        Bytes damaged = valid;
        // Offsets run from 12 to the last byte and may repeat, so up to 24 bytes change. The fixed
        // seed makes a failing variant come back in the next run.
        for (int i = 0; i < 24; ++i)
            damaged[12 + random() % (damaged.size() - 12)] = static_cast<std::uint8_t>(random());
        files.push_back({"randomBytes", damaged});
    }
    return files;
}

// All files go through one process, so harm done by one can also show in those after it, and the
// time limit in runHostOnce covers them together.
TEST(MalformedStreams, NeverCrashTheHostAndEveryFileEnds)
{
    const std::vector<Damage> files = damagedFiles();
    std::vector<std::wstring> arguments = {L"--speed", L"50", L"--timeout-ms", L"20000"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The index in front keeps files with the same name apart.
        const auto path = zolftest::writeTempFile(files[i].file, std::to_string(i) + files[i].name + ".wav");
        arguments.insert(arguments.end(), {L"--play", path.wstring()});
    }
    // The project's collection of hostile files, as far as it goes.
    std::vector<std::string> names;
    // names must stay in the order of the --play arguments, because play n is matched to entry n -
    // 1 below. Whatever adds a --play has to add a name too.
    for (const Damage& file : files)
        names.push_back(file.name);
    // Iterating over a directory that doesn't exist would throw, so without the collection the
    // test runs on the built files alone.
    if (std::filesystem::is_directory(ZOLF_CORPUS_DIR)) {
        for (const auto& entry : std::filesystem::directory_iterator(ZOLF_CORPUS_DIR)) {
            if (entry.path().extension() == ".wav") {
                arguments.insert(arguments.end(), {L"--play", entry.path().wstring()});
                names.push_back(entry.path().filename().string());
            }
        }
    }
    // Nothing here writes this file, so the last play is of a path with no file behind it.
    arguments.insert(arguments.end(), {L"--play", testFile("missing.wav").wstring()});
    names.push_back("missing");
    const HostRun run = runHost(arguments);
    // Stops here on failure, since a host that ended early would lack the lines the loop below
    // looks for.
    ASSERT_EQ(run.exitCode, 0) << run.logText;
    EXPECT_TRUE(linesOf(run.log, "note", "crash").empty());
    EXPECT_TRUE(linesOf(run.log, "note", "timeout").empty()) << run.logText;

    for (int n = 1; n <= static_cast<int>(names.size()); ++n) {
        const Log play = run.play(n);
        const std::string& name = names[static_cast<std::size_t>(n - 1)];
        // Each file either played to its end or was refused.
        const Log started = linesOf(play, "zolf", "Play");
        ASSERT_EQ(started.size(), 1u) << name;
        // Play returning 0 means the file was accepted and owes exactly one EOF; a refused file
        // must send none. Stop is expected once in both cases.
        EXPECT_EQ(linesOf(play, "msg", "EOF").size(), started[0].result == "0" ? 1u : 0u) << name;
        EXPECT_EQ(linesOf(play, "zolf", "Stop").size(), 1u) << name;
        const Log capture = linesOf(play, "note", "capture");
        // If the capture line is missing, at(0) throws and the test fails instead of reading past
        // the end.
        EXPECT_EQ(capture.at(0).value("oversize"), "0") << name;
        EXPECT_EQ(capture.at(0).value("closedWrites"), "0") << name;
    }
}

} // namespace
} // namespace zolfhosttest
