// Names a fuzz input by what it shows, for scripts/fuzz-long.sh, which
// copies the inputs that add coverage into tests/corpus under these names:
//   probe       where the container walk stops short of a ZOLF stream
//               (not-zolf-<reason>), or zolf
//   decode      not-zolf-<reason>, open-<refusal> at the base rate,
//               decode-<fault> for the first super-frame that fails at any
//               of the factors played (with -from-<factor>x when the base
//               rate decodes it), or decodes; the names of the corpus's own
//               files
//   superframe  the verdict on the whole super-frame: <fault> or decodes,
//               with the channel count and factor
//
//   zolf_fuzz_describe probe|decode|superframe FILE...
// prints one name a line, in the order of the files.
#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/parallel_decoder.h"
#include "format/output_defaults.h"
#include "fuzz/play_through.h"
#include "fuzz/superframe_exercise.h"
#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/stream_parser.h"
#include "stream/why_not_decoded.h"

namespace {

// Lower case words joined by dashes, up to the first colon or comma and at
// most `words` of them: "its fmt chunk is cut short" -> fmt-chunk-is-cut-short.
std::string slug(std::string_view text, int words = 6)
{
    std::string out;
    std::string word;
    int count = 0;
    auto flush = [&] {
        if (word.empty() || count >= words)
            return;
        if (out.empty() && (word == "it" || word == "its" || word == "the" || word == "a"))
            return word.clear();
        out += (out.empty() ? "" : "-") + word;
        ++count;
        word.clear();
    };
    for (char c : text) {
        if (c == ':' || c == ',')
            break;
        if (std::isalnum(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else
            flush();
    }
    flush();
    return out;
}

// The names the corpus gives files that show each fault.
std::string_view faultName(ZOLFover::DecodeFault fault)
{
    using ZOLFover::DecodeFault;
    switch (fault) {
    case DecodeFault::none: return "decodes";
    case DecodeFault::endOfStream: return "end-of-stream";
    case DecodeFault::readFailed: return "find-bytes-unreadable";
    case DecodeFault::mapSpanReversed: return "map-span-reversed";
    case DecodeFault::anchorReadFailed: return "anchors-unreadable";
    case DecodeFault::codesPastData: return "codes-past-data";
    case DecodeFault::blocksPastSuperFrame: return "blocks-past-super-frame";
    case DecodeFault::tooManyBlocks: return "too-many-blocks";
    case DecodeFault::offsetsPastData: return "offsets-past-data";
    case DecodeFault::domainIndexesPastData: return "domain-indexes-past-data";
    case DecodeFault::scalesPastData: return "scales-past-data";
    case DecodeFault::blocksDoNotTileFrame: return "blocks-do-not-tile-frame";
    case DecodeFault::domainOutsideFrame: return "domain-outside-frame";
    case DecodeFault::decodingError: return "decoding-error";
    }
    return "unknown-fault";
}

std::string_view refusalName(zolf::OpenFault fault)
{
    using zolf::OpenFault;
    switch (fault) {
    case OpenFault::none: return "opens";
    case OpenFault::cannotOpenFile: return "cannot-open";
    case OpenFault::notZolfStream: return "not-zolf";
    case OpenFault::unsupportedSampleWidth: return "unsupported-sample-width";
    case OpenFault::zeroBlockAlign: return "zero-block-align";
    case OpenFault::zeroFramesPerSuperFrame: return "zero-frames-per-super-frame";
    case OpenFault::zeroSamplesPerFrame: return "zero-samples-per-frame";
    case OpenFault::zeroUpsampleFactor: return "zero-upsample-factor";
    case OpenFault::zeroChannelCount: return "zero-channel-count";
    case OpenFault::zeroDomainPositionDivisor: return "zero-domain-divisor";
    case OpenFault::geometryTooLarge: return "geometry-too-large";
    case OpenFault::outOfMemory: return "out-of-memory";
    case OpenFault::openingError: return "opening-error";
    }
    return "unknown-refusal";
}

StreamHeader headerOf(const std::filesystem::path& file, std::string& notZolf)
{
    platform::File opened(file);
    const StreamHeader header = parseStreamHeader(opened);
    if (header.valid != 1)
        notZolf = "not-zolf-" + slug(zolf::whyNotZolf(opened, header));
    return header;
}

// The first fault of every super-frame at this factor, none when all decode.
ZOLFover::DecodeFault firstFault(const std::filesystem::path& file, const StreamHeader& header, std::uint32_t factor)
{
    zolf::ParallelDecoder decoder(file, header, factor, zolf::defaultOutputBits(header.bitsPerSample), 1);
    const std::uint64_t total = decoder.geometry().superFrameCount();
    std::vector<ZOLFover::DecodeFault> faults(static_cast<std::size_t>(total));
    decoder.decodeRun(0, total, nullptr, faults.data());
    for (std::uint64_t k = 0; k < total; ++k) {
        if (faults[k] != ZOLFover::DecodeFault::none)
            return faults[k];
    }
    return ZOLFover::DecodeFault::none;
}

std::string describeStream(const std::filesystem::path& file, bool decode)
{
    std::string notZolf;
    const StreamHeader header = headerOf(file, notZolf);
    if (!notZolf.empty())
        return notZolf;
    if (!decode)
        return "zolf";
    try {
        const ZOLFover::DecodeFault atBase = firstFault(file, header, 1);
        if (atBase != ZOLFover::DecodeFault::none)
            return "decode-" + std::string(faultName(atBase));
        for (const zolffuzz::PlayPattern& pattern : zolffuzz::playPatterns) {
            const auto factor = static_cast<std::uint32_t>(pattern.upsampleFactor);
            if (factor == 1)
                continue;
            try {
                const ZOLFover::DecodeFault fault = firstFault(file, header, factor);
                if (fault != ZOLFover::DecodeFault::none)
                    return "decode-" + std::string(faultName(fault)) + "-from-" + std::to_string(factor) + "x";
            } catch (const zolf::DecoderRefused&) {
                // Too large at this factor only: the base rate decodes.
            }
        }
        return "decodes";
    } catch (const zolf::DecoderRefused& refused) {
        return "open-" + std::string(refusalName(refused.fault()));
    }
}

std::string describeSuperFrame(const std::vector<std::uint8_t>& bytes)
{
    zolffuzz::SuperFrameInput input;
    if (!zolffuzz::readSuperFrameInput(bytes.data(), bytes.size(), input))
        return "too-short";
    zolffuzz::detail::MemoryDecoder decoder(input);
    zolffuzz::detail::Outcome whole;
    zolffuzz::detail::decodeOnce(decoder, input, input.superFrameBytes, whole);
    const std::string shape = "-" + std::to_string(input.parameters.channelCount) + "ch-x" +
                              std::to_string(input.parameters.upsampleFactor);
    return std::string(faultName(whole.fault)) + shape;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string target = argc > 1 ? argv[1] : "";
    if (argc < 3 || (target != "probe" && target != "decode" && target != "superframe")) {
        std::fprintf(stderr, "usage: zolf_fuzz_describe probe|decode|superframe FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        std::string name;
        try {
            if (target == "superframe") {
                std::ifstream in(argv[i], std::ios::binary);
                name = describeSuperFrame(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
            } else {
                name = describeStream(argv[i], target == "decode");
            }
        } catch (const std::exception&) {
            name = "input";
        }
        std::printf("%s\n", name.c_str());
    }
    return 0;
}
