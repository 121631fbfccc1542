// ZOLF streams the decoder refuses. One it refuses at every rate never
// reaches the output module, which might not survive an Open with, say,
// 0 channels: in_wave.dll gets it before any Open. One refused only at the
// rate the output accepts is still handed over, every trial Open closed.
#include <gtest/gtest.h>

#include "stream/decoder_factory.h"
#include "stream/stream_description.h"
#include "tests/host/host_session.h"
#include "tests/host/log_queries.h"
#include "tests/host/stream_fixtures.h"

namespace zolfhosttest {
namespace {

using zolftest::ZolfFileLayout;

// Samples per frame that a mono 16-bit stream of one frame per super-frame
// decodes with at factor 1 but is too large for at factor 4; 0 if none.
std::uint32_t samplesPerFrameRefusedOnlyAtFactor4()
{
    StreamHeader header;
    header.blockAlign = 2;
    header.zolfWords[zolf::framesPerSuperFrameWord] = 1;
    header.zolfWords[zolf::domainPositionDivisorWord] = 1;
    header.zolfWords[zolf::channelCountWord] = 1;
    const auto decodable = [&](std::uint32_t factor) {
        const auto parameters = zolf::decoderParametersFor(header, factor, 16);
        return zolf::checkDecoderGeometry(header, parameters, zolf::outputBytesPerSample(16, 32)) ==
               zolf::OpenFault::none;
    };
    for (std::uint32_t n = 1u << 16; n < 1u << 28; n += 1u << 16) {
        header.zolfWords[zolf::samplesPerFrameWord] = n;
        if (decodable(1) && !decodable(4))
            return n;
    }
    return 0;
}

struct Refusal {
    const char* name;
    void (*change)(ZolfFileLayout&);
    bool refusedAtEveryRate;
    // Written over the fmt chunk's bits per sample once the file is built:
    // the builder writes only widths it can fill. 0: left as built.
    std::uint8_t fmtBits = 0;
};

constexpr std::size_t fmtBitsPerSampleAt = 34;

const Refusal refusals[] = {
    {"noChannels", [](ZolfFileLayout& f) { f.channelCount = 0; }, true},
    {"zeroDivisor", [](ZolfFileLayout& f) { f.domainPositionDivisor = 0; }, true},
    {"zeroFrames", [](ZolfFileLayout& f) { f.framesPerSuperFrame = 0; }, true},
    {"zeroSamplesPerFrame", [](ZolfFileLayout& f) { f.samplesPerFrame = 0; }, true},
    {"zeroBlockAlign", [](ZolfFileLayout& f) { f.blockAlign = 0; }, true},
    {"24bitSamples", [](ZolfFileLayout&) {}, true, 24},
    {"framesTooLargeAtFactor1", [](ZolfFileLayout& f) { f.samplesPerFrame = 1u << 30; }, true},
    {"framesTooLargeAtFactor4",
     [](ZolfFileLayout& f) {
         f.framesPerSuperFrame = 1;
         f.samplesPerFrame = samplesPerFrameRefusedOnlyAtFactor4();
     },
     false},
};

TEST(UndecodableStreams, AreHandedToInWaveWithTheOutputLeftAsItWas)
{
    ASSERT_NE(samplesPerFrameRefusedOnlyAtFactor4(), 0u);
    std::vector<std::wstring> arguments = {L"--speed", L"50"};
    for (const Refusal& refusal : refusals) {
        ZolfFileLayout fixture = zolftest::randomStream(streamOf(1, 16, 2, 44100));
        refusal.change(fixture);
        zolftest::Bytes bytes = zolftest::buildZolfFile(fixture);
        if (refusal.fmtBits != 0)
            bytes[fmtBitsPerSampleAt] = refusal.fmtBits;
        const auto file = zolftest::writeTempFile(bytes, std::string(refusal.name) + ".wav");
        // Each must reach the plugin's own decision, not end at the probe.
        ASSERT_EQ(probeStream(file).isZolf, 1) << refusal.name;
        arguments.insert(arguments.end(), {L"--play", file.wstring()});
    }
    const HostRun run = runHost(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.logText;

    for (std::size_t n = 0; n < std::size(refusals); ++n) {
        const Refusal& refusal = refusals[n];
        const Log play = run.play(static_cast<int>(n + 1));
        const Log wavePlay = linesOf(play, "wave", "Play");
        ASSERT_EQ(wavePlay.size(), 1u) << refusal.name;
        EXPECT_EQ(linesOf(play, "zolf", "Play").at(0).result, wavePlay[0].result) << refusal.name;
        // What in_zolf did to the output before in_wave.dll took over.
        const std::size_t handedOver = indexOf(play, "wave", "PlayBegins");
        const Log before(play.begin(), play.begin() + static_cast<std::ptrdiff_t>(handedOver));
        const std::size_t opens = linesOf(before, "out", "Open").size();
        EXPECT_EQ(opens, refusal.refusedAtEveryRate ? 0u : 3u) << refusal.name;
        EXPECT_EQ(linesOf(before, "out", "Close").size(), opens) << refusal.name;
        for (const char* call : {"SetInfo", "SAVSAInit"})
            EXPECT_TRUE(linesOf(before, "host", call).empty()) << refusal.name << " " << call;
    }
}

} // namespace
} // namespace zolfhosttest
