// Writes the seed corpora of the fuzz targets:
//   OUT/stream/      whole files for the probe and decode targets: random
//                    well-formed streams of several geometries and widths, a
//                    hand-built stream, a plain WAVE file, short encoder
//                    outputs (when the encoder is built), and every ZOLF file
//                    named on the command line cut down to its first
//                    super-frame (so that one input decodes in milliseconds)
//   OUT/superframe/  inputs of the super-frame target: the first super-frame
//                    of each random stream and encoder output
//
//   make_fuzz_seeds OUT [ZOLF files...]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/superframe_exercise.h"
#include "platform/file.h"
#include "format/little_endian.h"
#include "stream/stream_parser.h"
#include "superframe/channels_mixing.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"
#ifdef ZOLF_SEEDS_FROM_ENCODER
#include <cmath>

#include "encoder/encoder.h"
#endif

namespace {

using zolftest::Bytes;
namespace fs = std::filesystem;

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators hand over raw bytes; formatted input would skip those that look like
    // white space.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One row yields two files: the whole stream, and its first super-frame with the parameters needed
// to unpack it. The stream does not record the upsample factor.
struct RandomSeed {
    const char* name;
    zolftest::RandomStreamOptions options;
    std::uint32_t upsampleFactor; // for the super-frame input
};

// The row {1, 16, 2, 0, 7, 2, 32} reads as seed 1, 16 bits, 2 channels, mixing 0, divisor 7 and 2
// frames of 32 samples, so each super-frame covers 64 base-rate samples per channel.
zolftest::RandomStreamOptions randomOptions(std::uint32_t seed, std::uint16_t bits, std::uint32_t channels,
                                            std::uint32_t mixing, std::uint32_t divisor, std::uint32_t frames,
                                            std::uint32_t samples)
{
    zolftest::RandomStreamOptions o;
    o.seed = seed;
    o.superFrames = 2;
    o.bitsPerSample = bits;
    o.channelCount = channels;
    o.mixingMode = mixing;
    o.domainPositionDivisor = divisor;
    o.framesPerSuperFrame = frames;
    o.samplesPerFrame = samples;
    return o;
}

// Mixing 3 in the mode3 row is none of the named modes, which takes the path for other values.
const RandomSeed randomSeeds[] = {
    {"stereo16-lplusr", randomOptions(1, 16, 2, 0, 7, 2, 32), 1},
    {"mono8-d49", randomOptions(2, 8, 1, 2, 49, 1, 64), 2},
    {"quad32-lminusr", randomOptions(3, 32, 4, 1, 3, 2, 16), 4},
    {"three16-mode3", randomOptions(4, 16, 3, 3, 1, 3, 24), 16},
    {"mono16-d1000", randomOptions(5, 16, 1, 2, 1000, 1, 8), 8},
    {"stereo8-lminusr", randomOptions(6, 8, 2, 1, 13, 4, 20), 2},
    // Odd super-frame lengths leave a sample for the output's scalar tail.
    {"mono16-odd", randomOptions(7, 16, 1, 2, 5, 3, 7), 1},
    {"stereo32-odd", randomOptions(8, 32, 2, 0, 11, 1, 13), 1},
};

// One frame of flat blocks over a stored offset of each channel, with a fmt
// chunk longer than 16 bytes and bytes after the FIND body.
Bytes handBuiltStream()
{
    zolftest::ZolfFileLayout fixture;
    fixture.channels = 2;
    fixture.channelCount = 2;
    fixture.mixingMode = 0;
    fixture.samplesPerFrame = 8;
    fixture.fmtExtraBytes = 2;
    fixture.anchors = {100, 200, 300, 400, 500, 600, 700, 800};
    using zolftest::flatBlock;
    using zolftest::transformedBlock;
    // The block lengths must add up to the frame's 8 samples in each channel: 4 + 2 + 2 in the
    // first and 8 in the second.
    fixture.superFrames.push_back(zolftest::packSuperFrame(
        {{flatBlock(2), transformedBlock(1, 0, 128, false), flatBlock(1)},
         {flatBlock(3, -5)}},
        16));
    fixture.trailing = {'L', 'I', 'S', 'T'};
    return zolftest::buildZolfFile(fixture);
}

// The file's first `keep` super-frames as a file of their own: the data
// chunk, the MAP and the FIND body cut down, everything else as it was.
Bytes trimmedStream(const Bytes& file, const StreamHeader& h, std::uint32_t keep)
{
    const std::uint32_t base = h.zolfWords[zolf::framesPerSuperFrameWord] * h.zolfWords[zolf::samplesPerFrameWord];
    const std::uint32_t dataBytes = keep * base * h.blockAlign;
    // A super-frame takes base samples from each channel, and blockAlign bytes hold one sample of
    // all channels: 64 samples at 4 bytes make 256 bytes.
    std::uint64_t findEnd = h.findSize;
    const std::uint32_t count = h.dataSize / h.blockAlign / base;
    // MAP entries are 64-bit offsets into the FIND body, so the entry of the first super-frame
    // dropped is where the kept ones end. With keep 1 of 3, that is entry 1, 8 bytes into the MAP.
    // When nothing is dropped there is no such entry to read and the whole FIND body stays.
    if (keep < count)
        findEnd = zolf::loadU64(file.data() + h.mapStart + 8 * keep);

    Bytes out(file.begin(), file.begin() + h.dataStart);
    // The data size sits in the 4 bytes before the data body. It is declared one byte longer than
    // the data because the walk looks for the ZOLF header one byte before the declared end: 256
    // bytes are declared as 257, and the header is found at dataStart + 256, right behind them.
    zolf::storeU32(out.data() + h.dataStart - 4, dataBytes + 1);
    out.insert(out.end(), file.begin() + h.dataStart, file.begin() + h.dataStart + dataBytes);
    zolftest::appendId(out, "ZOLF");
    zolftest::appendU32(out, 32);
    for (std::uint32_t word : h.zolfWords)
        zolftest::appendU32(out, word);
    zolftest::appendId(out, "MAP ");
    zolftest::appendU32(out, 8 * keep);
    // The entries are copied unchanged: they count from the start of the FIND body, so moving that
    // body within the file does not affect them.
    out.insert(out.end(), file.begin() + h.mapStart, file.begin() + h.mapStart + 8 * keep);
    zolftest::appendId(out, "FIND");
    zolftest::appendU32(out, static_cast<std::uint32_t>(findEnd));
    out.insert(out.end(), file.begin() + h.findStart, file.begin() + h.findStart + static_cast<std::ptrdiff_t>(findEnd));
    // The RIFF size leaves out its own 8-byte header, so a file of 1000 bytes stores 992. It has
    // to come last, when all chunks have been appended.
    zolf::storeU32(out.data() + 4, static_cast<std::uint32_t>(out.size() - 8));
    return out;
}

// False when the file is no ZOLF stream whose parts lie inside it.
bool trimSample(const fs::path& path, const fs::path& outDir)
{
    StreamHeader h;
    {
        // The inner block closes this handle before readFile opens the file again.
        platform::File file(path);
        if (!file.isOpen())
            return false;
        h = parseStreamHeader(file);
    }
    const std::uint32_t base = h.zolfWords[zolf::framesPerSuperFrameWord] * h.zolfWords[zolf::samplesPerFrameWord];
    // Both values divide below, so neither may be zero. The 32-bit product can also wrap to zero,
    // as 65536 x 65536 does.
    if (h.valid != 1 || h.blockAlign == 0 || base == 0)
        return false;
    const Bytes file = readFile(path);
    const std::uint32_t count = h.dataSize / h.blockAlign / base;
    // Zero when the data chunk is shorter than one super-frame, which the next test turns away.
    const std::uint32_t keep = std::min<std::uint32_t>(count, 1);
    // The sums are 64-bit, so a start close to the 32-bit limit cannot wrap round and pass as a
    // small position.
    if (keep == 0 || std::uint64_t{h.mapStart} + 8 * keep > file.size() ||
        std::uint64_t{h.findStart} + h.findSize > file.size())
        return false;
    writeFile(outDir / ("sample-" + path.stem().string() + ".wav"), trimmedStream(file, h, keep));
    return true;
}

#ifdef ZOLF_SEEDS_FROM_ENCODER
// The sample rate is that of the input audio; settings.baseRate, when not 0, asks for a stream at
// a lower base rate.
struct EncoderSeed {
    const char* name;
    int channels;
    std::uint32_t sampleRate;
    int sourceBits;
    ZOLFencoding::EncodeSettings settings;
};

ZOLFencoding::EncodeSettings encodeSettings(std::uint32_t frames, std::uint32_t samples, std::uint32_t divisor,
                                            int quality, bool lossless = false, std::uint32_t baseRate = 0)
{
    ZOLFencoding::EncodeSettings s;
    s.framesPerSuperFrame = frames;
    s.samplesPerFrame = samples;
    s.domainPositionDivisor = divisor;
    s.quality = quality;
    s.lossless = lossless;
    s.baseRate = baseRate;
    s.threads = 1;
    return s;
}

// Three super-frames of a chord with a click, correlated between channels so
// that mid/side coding has something to take.
ZOLFencoding::InputAudio chord(const EncoderSeed& seed, std::uint32_t frames)
{
    ZOLFencoding::InputAudio audio;
    audio.channels = seed.channels;
    audio.sampleRate = seed.sampleRate;
    audio.sourceBits = seed.sourceBits;
    audio.formatName = "PCM";
    // Samples are held at the top of 32 bits: for a 16-bit source one step is 2^16 = 65536.
    const double lsb = std::ldexp(1.0, 32 - seed.sourceBits);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / seed.sampleRate;
        for (int c = 0; c < seed.channels; ++c) {
            // The 440 Hz tone is the same in all channels, while the second one differs: 660 Hz in
            // channel 0, 770 Hz in channel 1. With the click the sum peaks at no more than 0.4 +
            // 0.2 + 0.3 = 0.9, which stays below full scale.
            double x = 0.4 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * (660 + 110 * c) * t);
            if (i % 97 == 0)
                x += 0.3;
            const double top = std::ldexp(1.0, seed.sourceBits - 1) - 1;
            // Rounding comes before the shift to the top bits, so the value is a whole number of
            // source steps: 0.9 x 32767 rounds to 29490, then is multiplied by 65536. The inner
            // channel loop makes the samples interleaved.
            audio.samples.push_back(static_cast<std::int32_t>(std::lround(x * top) * lsb));
        }
    }
    return audio;
}

// Small geometries: the decode target spends about a microsecond per block,
// and a super-frame of a few dozen blocks reaches every path a large one does.
const EncoderSeed encoderSeeds[] = {
    {"stereo16-q10", 2, 44100, 16, encodeSettings(2, 32, 0, 10)},
    {"stereo16-lossless", 2, 44100, 16, encodeSettings(2, 16, 3, 10, true)},
    {"mono8-q4", 1, 22050, 8, encodeSettings(4, 8, 0, 4)},
    {"stereo24-q7", 2, 48000, 24, encodeSettings(1, 32, 7, 7)},
    {"master-88k", 2, 88200, 16, encodeSettings(2, 16, 0, 10, false, 44100)},
};

// Each seed as a stream and as the super-frame input of its first super-frame.
int writeEncoderSeeds(const fs::path& streams, const fs::path& superFrames)
{
    int written = 0;
    for (const EncoderSeed& seed : encoderSeeds) {
        const std::uint32_t base = seed.settings.framesPerSuperFrame * seed.settings.samplesPerFrame;
        const std::uint32_t factor = seed.settings.baseRate != 0 ? seed.sampleRate / seed.settings.baseRate : 1;
        ZOLFencoding::MemorySink sink;
        ZOLFencoding::EncodeSummary summary;
        // An encoder that fails one seed costs the fuzzers that seed, not
        // every other one; its own tests say why.
        try {
            summary = ZOLFencoding::encodeAudio(chord(seed, 3 * base * factor), seed.settings, sink);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "make_fuzz_seeds: encoder seed %s left out: %s\n", seed.name, e.what());
            continue;
        }
        const Bytes& file = sink.getBytes();
        const fs::path path = streams / (std::string("encoder-") + seed.name + ".wav");
        writeFile(path, file);
        ++written;

        const ZOLFencoding::StreamLayout& layout = summary.layout;
        platform::File opened(path);
        const StreamHeader h = parseStreamHeader(opened);
        if (h.valid != 1 || layout.channelCount > 8 || layout.framesPerSuperFrame > 4 || layout.samplesPerFrame > 256 ||
            layout.domainPositionDivisor > 65536)
            continue;
        const std::uint64_t first = zolf::loadU64(file.data() + h.mapStart);
        const std::uint64_t next = layout.superFrames > 1 ? zolf::loadU64(file.data() + h.mapStart + 8) : h.findSize;
        const Bytes superFrame(file.begin() + static_cast<std::ptrdiff_t>(h.findStart + first),
                               file.begin() + static_cast<std::ptrdiff_t>(h.findStart + next));
        ZOLFover::DecoderParameters p;
        p.mixingSelector = ZOLFover::mixingSelectorFor(layout.mixingMode);
        p.framesPerSuperFrame = layout.framesPerSuperFrame;
        p.samplesPerFrame = layout.samplesPerFrame;
        p.bitsPerSample = layout.bitsPerSample;
        p.upsampleFactor = layout.fitFactor;
        p.channelCount = layout.channelCount;
        p.domainPositionDivisor = layout.domainPositionDivisor;
        writeFile(superFrames / (std::string("encoder-") + seed.name + ".bin"),
                  zolffuzz::makeSuperFrameInput(p, superFrame));
    }
    return written;
}
#endif

// Takes the geometry from the options that generated the stream, so the super-frame is unpacked
// with the values it was packed with.
ZOLFover::DecoderParameters parametersOf(const zolftest::RandomStreamOptions& o, std::uint32_t upsampleFactor)
{
    ZOLFover::DecoderParameters p;
    p.mixingSelector = ZOLFover::mixingSelectorFor(o.mixingMode);
    p.framesPerSuperFrame = o.framesPerSuperFrame;
    p.samplesPerFrame = o.samplesPerFrame;
    p.bitsPerSample = o.bitsPerSample;
    p.upsampleFactor = upsampleFactor;
    p.channelCount = o.channelCount;
    p.domainPositionDivisor = o.domainPositionDivisor;
    return p;
}

} // namespace

// Returns 2 for a missing output directory argument, 1 when an exception ends the run and 0
// otherwise, even if some of the named files were skipped.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds OUT [ZOLF files...]\n");
        return 2;
    }
    try {
        const fs::path out = argv[1];
        const fs::path streams = out / "stream";
        const fs::path superFrames = out / "superframe";
        // Existing directories are accepted, and files already in them stay unless a seed of the
        // same name replaces them.
        fs::create_directories(streams);
        fs::create_directories(superFrames);

        for (const RandomSeed& seed : randomSeeds) {
            const zolftest::ZolfFileLayout fixture = zolftest::randomStream(seed.options);
            writeFile(streams / (std::string("random-") + seed.name + ".wav"), zolftest::buildZolfFile(fixture));
            writeFile(superFrames / (std::string("random-") + seed.name + ".bin"),
                      zolffuzz::makeSuperFrameInput(parametersOf(seed.options, seed.upsampleFactor),
                                                    fixture.superFrames.front()));
        }
        writeFile(streams / "hand-built.wav", handBuiltStream());
        // Two stereo frames of little-endian 16-bit samples, 4096 and 8192, then the extremes
        // 32767 and -32768.
        const Bytes samples = {0x00, 0x10, 0x00, 0x20, 0xFF, 0x7F, 0x00, 0x80};
        writeFile(streams / "plain.wav", zolftest::buildPlainWave(2, 44100, 16, samples));

        // Stays 0 in a build without the encoder, and the summary line then reports that.
        int encoded = 0;
#ifdef ZOLF_SEEDS_FROM_ENCODER
        encoded = writeEncoderSeeds(streams, superFrames);
#endif
        int trimmed = 0;
        for (int i = 2; i < argc; ++i) {
            if (trimSample(argv[i], streams))
                ++trimmed;
            else
                std::fprintf(stderr, "make_fuzz_seeds: %s is not a ZOLF stream, skipped\n", argv[i]);
        }
        // Counts what the directory holds, so seeds left from an earlier run are included. The
        // result is a ptrdiff_t, which is why the format uses %td.
        const auto count = [](const fs::path& directory) {
            return std::distance(fs::directory_iterator(directory), fs::directory_iterator());
        };
        std::printf("make_fuzz_seeds: %td stream seeds (%d from the encoder, %d from samples), %td super-frame "
                    "seeds in %s\n",
                    count(streams), encoded, trimmed, count(superFrames), out.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
