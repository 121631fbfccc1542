// Writes the streams the web player's browser tests and benchmark decode:
//   web_fixtures tests DIR   the cross-build streams with their recorded
//                            fingerprints, a table of random streams, a
//                            damaged stream and a plain WAVE file, listed in
//                            DIR/manifest.json
//   web_fixtures bench DIR   the 60 s benchmark stream and a 10-minute one
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_stream.h"
#include "format/info_tags.h"
#include "tests/support/random_stream.h"
#include "tests/support/recorded_decodes.h"

namespace {

namespace fs = std::filesystem;
using zolftest::Bytes;

void write(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// One decode the browser repeats: the stream, and what it is decoded at.
struct Decode {
    std::string file;
    int factor;
    int streamBits;
    int outputBits;
    std::string fingerprint; // recorded on the 64-bit Linux build, or empty
};

std::string manifestEntry(const Decode& d)
{
    return "{\"file\":\"" + d.file + "\",\"factor\":" + std::to_string(d.factor) +
           ",\"streamBits\":" + std::to_string(d.streamBits) + ",\"outputBits\":" + std::to_string(d.outputBits) +
           ",\"fingerprint\":" + (d.fingerprint.empty() ? "null" : "\"" + d.fingerprint + "\"") + "}";
}

std::string hex64(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

void addRecorded(const fs::path& dir, std::vector<Decode>& decodes)
{
    for (const zolftest::RecordedDecode& r : zolftest::recordedDecodes) {
        const std::string file = std::string("recorded-") + r.name + ".wav";
        write(dir / file, zolftest::buildZolfFile(zolftest::randomStream(r.stream)));
        decodes.push_back({file, r.upsampleFactor, r.stream.bitsPerSample, r.outputBits, hex64(r.fingerprint)});
    }
}

// Every width, one to four channels and each mixing mode, at factors 1 to
// 16; 16-bit streams also as 16-bit output.
void addTable(const fs::path& dir, std::vector<Decode>& decodes)
{
    const std::uint16_t widths[] = {8, 16, 32};
    const std::uint32_t divisors[] = {1, 3, 7, 41};
    std::uint32_t seed = 100;
    for (std::uint16_t bits : widths) {
        for (std::uint32_t channels = 1; channels <= 4; ++channels) {
            for (std::uint32_t mixing = 0; mixing <= 2; ++mixing) {
                zolftest::RandomStreamOptions o;
                o.seed = ++seed;
                o.bitsPerSample = bits;
                o.channelCount = channels;
                o.mixingMode = mixing;
                o.domainPositionDivisor = divisors[seed % 4];
                const std::string file = "table-" + std::to_string(bits) + "bit-" + std::to_string(channels) +
                                         "ch-mix" + std::to_string(mixing) + ".wav";
                write(dir / file, zolftest::buildZolfFile(zolftest::randomStream(o)));
                for (int factor = 1; factor <= 16; factor *= 2) {
                    decodes.push_back({file, factor, bits, bits == 16 ? 32 : bits, ""});
                    if (bits == 16)
                        decodes.push_back({file, factor, bits, 16, ""});
                }
            }
        }
    }
}

// A stream that records its length, 100 frames short of its last
// super-frame: the decode ends there.
void addRecordedLength(const fs::path& dir, std::vector<Decode>& decodes)
{
    zolftest::RandomStreamOptions o;
    o.seed = 21;
    o.recordedFrames = 3 * 256 - 100;
    write(dir / "recorded-length.wav", zolftest::buildZolfFile(zolftest::randomStream(o)));
    for (int factor = 1; factor <= 16; factor *= 2)
        decodes.push_back({"recorded-length.wav", factor, 16, 32, ""});
}

// 3.7 s of a random stereo stream whose MAP span of super-frame 12 (of 40)
// runs backwards: it plays for 1.1 s and stops there.
void writeDamaged(const fs::path& dir)
{
    zolftest::RandomStreamOptions o;
    o.seed = 7;
    o.superFrames = 40;
    o.samplesPerFrame = 1024;
    zolftest::ZolfFileLayout layout = zolftest::randomStream(o);
    std::vector<std::uint64_t> entries;
    std::uint64_t offset = 0;
    for (const Bytes& superFrame : layout.superFrames) {
        entries.push_back(offset);
        offset += superFrame.size();
    }
    entries[13] = entries[12] - 1;
    layout.mapEntries = entries;
    write(dir / "damaged.wav", zolftest::buildZolfFile(layout));
}

// A short random stream that carries a title and an artist, and the same
// stream cut inside its data chunk.
void writeTaggedAndCut(const fs::path& dir)
{
    zolftest::RandomStreamOptions o;
    o.seed = 11;
    o.superFrames = 8;
    o.samplesPerFrame = 1024;
    o.lastChunk = zolf::encodeInfoList(
        {{*zolf::infoTagIdNamed("title"), "Fractal Étude"}, {*zolf::infoTagIdNamed("artist"), "The ZOLF authors"}});
    const Bytes tagged = zolftest::buildZolfFile(zolftest::randomStream(o));
    write(dir / "tagged.wav", tagged);
    write(dir / "cut.wav", Bytes(tagged.begin(), tagged.begin() + 20000));
}

// 2 s of two tones, as a plain 16-bit stereo WAVE file.
void writePlainWave(const fs::path& dir)
{
    Bytes samples;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 88200; ++i) {
        const double t = i / 44100.0;
        zolftest::appendSample(samples, static_cast<std::int32_t>(8000 * std::sin(2 * pi * 440 * t)), 16);
        zolftest::appendSample(samples, static_cast<std::int32_t>(8000 * std::sin(2 * pi * 660 * t)), 16);
    }
    write(dir / "plain.wav", zolftest::buildPlainWave(2, 44100, 16, samples));
}

// Small files whose words promise decoders of up to a gigabyte, and that
// give the decoder nothing to build them for. Each is opened `repeat` times
// in a row, as a listener trying again would.
struct MemoryStream {
    const char* file;
    std::uint32_t framesPerSuperFrame;
    std::uint32_t samplesPerFrame;
    std::uint32_t channelCount;
    std::uint32_t anchors;     // data-chunk samples, at 16 bits
    std::uint32_t superFrames; // MAP spans, each of spanBytes flat codes
    std::uint32_t spanBytes;
    int repeat;
};

// At the default factor 4, 16-bit to 32-bit output:
// - over-limit: 1440 x 4096 blocks, an estimate of 1.09e9 bytes with the
//   64-bit item sizes (over maxDecoderBytes) and 1.04e9 with 32-bit ones;
//   36 KB of samples, less than one super-frame.
// - under-limit: 1024 x 4096 blocks, 7.8e8 bytes; again no whole super-frame.
// - 65535-channels: 64 blocks of 65535 channels, 9.7e8 bytes; eight
//   super-frames of 32 code bytes, which end 32 channels in.
constexpr MemoryStream memoryStreams[] = {
    {"memory-over-limit.wav", 1440, 4096, 1, 18000, 0, 0, 1},
    {"memory-under-limit.wav", 1024, 4096, 1, 18000, 0, 0, 1},
    {"memory-65535-channels.wav", 1, 64, 65535, 8 * 64, 8, 32, 6},
};

std::string writeMemoryStreams(const fs::path& dir)
{
    std::string entries;
    for (const MemoryStream& m : memoryStreams) {
        zolftest::ZolfFileLayout layout;
        layout.framesPerSuperFrame = m.framesPerSuperFrame;
        layout.samplesPerFrame = m.samplesPerFrame;
        layout.channelCount = m.channelCount;
        for (std::uint32_t i = 0; i < m.anchors; ++i)
            layout.anchors.push_back(static_cast<std::int32_t>(i % 200) * 50 - 5000);
        // One flat block covers a channel's super-frame of 64 samples.
        layout.superFrames.assign(m.superFrames, Bytes(m.spanBytes, zolftest::codeOf(zolftest::flatBlock(6))));
        write(dir / m.file, zolftest::buildZolfFile(layout));
        entries += std::string(entries.empty() ? "" : ",") + "{\"file\":\"" + m.file +
                   "\",\"repeat\":" + std::to_string(m.repeat) + "}";
    }
    return "[" + entries + "]";
}

void writeTests(const fs::path& dir)
{
    std::vector<Decode> decodes;
    addRecorded(dir, decodes);
    addTable(dir, decodes);
    addRecordedLength(dir, decodes);
    writeDamaged(dir);
    writePlainWave(dir);
    writeTaggedAndCut(dir);
    const std::string memory = writeMemoryStreams(dir);
    std::string manifest = "{\"decodes\":[\n";
    for (std::size_t i = 0; i < decodes.size(); ++i)
        manifest += (i ? ",\n" : "") + manifestEntry(decodes[i]);
    manifest += "\n],\"damaged\":\"damaged.wav\",\"plain\":\"plain.wav\",\"memory\":" + memory + "}\n";
    write(dir / "manifest.json", Bytes(manifest.begin(), manifest.end()));
}

void writeBenchStream(const fs::path& path, double seconds)
{
    std::vector<std::int32_t> mid;
    std::vector<std::int32_t> side;
    zolfbench::synthesizeMidSide(seconds, 44100, mid, side);
    write(path, zolftest::buildZolfFile(zolfbench::stereoStream(mid, side)));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "tests" && mode != "bench") {
        std::fprintf(stderr, "usage: web_fixtures tests|bench DIR\n");
        return 2;
    }
    try {
        const fs::path dir = argv[2];
        fs::create_directories(dir);
        if (mode == "tests") {
            writeTests(dir);
        } else {
            writeBenchStream(dir / "bench-60s.wav", 60.0);
            writeBenchStream(dir / "bench-600s.wav", 600.0);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "web_fixtures: %s\n", error.what());
        return 1;
    }
    return 0;
}
