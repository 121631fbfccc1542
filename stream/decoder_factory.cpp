/*
 * Decides whether a ZOLF stream with a given header can be decoded at a given upsample factor and
 * output width, and if so builds the reader for it. Header words become decoder parameters, which
 * pass the zero checks, the size limits and a memory estimate before any reader is constructed.
 * The same checks also serve callers who only want an answer, such as which factors can be
 * rendered. Both public open functions end in one template that differs only in the reader
 * interface it returns, and a refusal comes back as an OpenFault beside a null reader.
 */
#include "stream/decoder_factory.h"

#include <utility>

#include "format/output_defaults.h"
#include "platform/file.h"
#include "reconstruction/fractal_item.h"
#include "reconstruction/zolf_decoder.h"
#include "stream/stream_parser.h"
#include "stream/zolf_over_wave.h"
#include "superframe/channels_mixing.h"

namespace zolf {

// The views refer to string literals, so they stay valid for the life of the program.
std::string_view describeOpenFault(OpenFault fault)
{
    switch (fault) {
    case OpenFault::none: return "no fault";
    case OpenFault::cannotOpenFile: return "the file cannot be opened";
    case OpenFault::notZolfStream: return "not a complete ZOLF stream";
    case OpenFault::unsupportedSampleWidth: return "samples are not 8, 16 or 32 bits wide";
    case OpenFault::zeroBlockAlign: return "the fmt chunk's block align is 0";
    case OpenFault::zeroFramesPerSuperFrame: return "frames per super-frame is 0";
    case OpenFault::zeroSamplesPerFrame: return "samples per frame is 0";
    case OpenFault::zeroUpsampleFactor: return "the upsample factor is 0";
    case OpenFault::zeroChannelCount: return "the channel count is 0";
    case OpenFault::zeroDomainPositionDivisor: return "the domain position divisor is 0";
    case OpenFault::geometryTooLarge: return "its super-frames are too large to decode";
    case OpenFault::outOfMemory: return "there is not enough memory for its decoder";
    case OpenFault::openingError: return "opening failed inside the decoder";
    }
    // Reached only by a value that matches no enumerator. The switch has no default, which lets
    // compilers warn when a new fault lacks a text.
    return "unknown fault";
}

// Words are copied unvalidated, zeros included; checkZeros judges them later. The sample width is
// a parameter because openStreamDecoder passes on its caller's value, while the other paths use
// the header's.
ZOLFover::DecoderParameters decoderParametersFor(const StreamHeader& header, std::uint32_t upsampleFactor,
                                                 std::uint32_t bitsPerSample)
{
    ZOLFover::DecoderParameters parameters;
    parameters.mixingSelector = ZOLFover::mixingSelectorFor(header.zolfWords[mixingModeWord]);
    parameters.framesPerSuperFrame = header.zolfWords[framesPerSuperFrameWord];
    parameters.samplesPerFrame = header.zolfWords[samplesPerFrameWord];
    parameters.bitsPerSample = bitsPerSample;
    parameters.upsampleFactor = upsampleFactor;
    parameters.channelCount = header.zolfWords[channelCountWord];
    parameters.domainPositionDivisor = header.zolfWords[domainPositionDivisorWord];
    return parameters;
}

// A result of 0 means the stream width is unsupported, and callers test for it before going on.
// Only 16-bit streams look at outputBits, and anything but 32 gives 2 bytes: 16-bit input with
// outputBits 24 still yields 2.
std::uint32_t outputBytesPerSample(int bitsPerSample, int outputBits)
{
    switch (bitsPerSample) {
    case 8: return 1;
    case 16: return outputBits == 32 ? 4 : 2;
    case 32: return 4;
    default: return 0;
    }
}

namespace {

// The first zero found decides the fault, so a header with several zeros reports the earliest in
// this order.
OpenFault checkZeros(const StreamHeader& header, const ZOLFover::DecoderParameters& p)
{
    if (header.blockAlign == 0)
        return OpenFault::zeroBlockAlign;
    if (p.framesPerSuperFrame == 0)
        return OpenFault::zeroFramesPerSuperFrame;
    if (p.samplesPerFrame == 0)
        return OpenFault::zeroSamplesPerFrame;
    if (p.upsampleFactor == 0)
        return OpenFault::zeroUpsampleFactor;
    if (p.channelCount == 0)
        return OpenFault::zeroChannelCount;
    // With divisor 0 no domain start fits a frame, so decodeFrame would refuse every frame holding
    // a transformed block. Refusing here reports it once, at opening.
    if (p.domainPositionDivisor == 0)
        return OpenFault::zeroDomainPositionDivisor;
    return OpenFault::none;
}

// The sizes of the decoder's items as a 64-bit build lays them out. The
// estimate uses these on every build, so that a stream gets the same
// verdict whatever the width of a pointer (a 32-bit build's items are
// smaller, never larger).
constexpr std::uint64_t fractalItemBytes = 48;
constexpr std::uint64_t pointerBytes = 8;
// On a 64-bit build a Transform is two doubles, three 32-bit integers and a bool, 29 bytes padded
// to 32. A Step is a pointer, an integer and a bool, 13 bytes padded to 16.
constexpr std::uint64_t plannedTransformBytes = 32;
constexpr std::uint64_t plannedStepBytes = 16;
// Stops the build when one of these types outgrows its constant, since the estimate would then
// come out too low.
static_assert(sizeof(ZOLFdecoding::FractalItem) <= fractalItemBytes && sizeof(void*) <= pointerBytes &&
              sizeof(ZOLFdecoding::ZOLFdecoder::Transform) <= plannedTransformBytes &&
              sizeof(ZOLFdecoding::ZOLFdecoder::Step) <= plannedStepBytes);

// Every array the decoder allocates, with room for the per-item heap
// overhead, in 64 bits so that no product wraps.
std::uint64_t decoderBytes(const ZOLFover::DecoderParameters& p, std::uint64_t superFrame,
                           std::uint64_t blocks, std::uint32_t outputBytes)
{
    constexpr std::uint64_t bytesPerItem = fractalItemBytes + 2 * pointerBytes + 16;
    constexpr std::uint64_t bytesPerBlockEntry = sizeof(double) + 3 + sizeof(std::uint32_t);
    constexpr std::uint64_t bytesPerPlannedBlock = plannedTransformBytes + plannedStepBytes;
    const std::uint64_t inputBytes = p.bitsPerSample / 8;
    const std::uint64_t frameLength = std::uint64_t{p.samplesPerFrame} * p.upsampleFactor;
    // Worked example for 2 frames of 8 samples, factor 2 and 2 output bytes: blocks is 16,
    // superFrame 32 and frameLength 16. The terms are 256 + 16 x 95 + 128 + 8 x 48 + 64 = 2352
    // bytes per channel. The planned blocks count one frame only, because a decoder reuses its
    // plan arrays from frame to frame.
    const std::uint64_t perChannel = superFrame * sizeof(double) + blocks * (bytesPerBlockEntry + bytesPerItem) +
                                     frameLength * sizeof(double) + p.samplesPerFrame * bytesPerPlannedBlock +
                                     superFrame * outputBytes;
    // The terms after the first are added once rather than once per channel.
    return p.channelCount * perChannel + ZOLFover::superFrameBufferBytes(p) + superFrame * sizeof(double) +
           blocks * inputBytes;
}

} // namespace

OpenFault checkDecoderGeometry(const StreamHeader& header, const ZOLFover::DecoderParameters& p,
                               std::uint32_t outputBytes)
{
    // Zeros must go first: a zero factor makes the products below 0, which would pass every upper
    // limit.
    const OpenFault zero = checkZeros(header, p);
    if (zero != OpenFault::none)
        return zero;
    // Each factor is below 2^32, so these products fit in 64 bits.
    const std::uint64_t blocks = std::uint64_t{p.framesPerSuperFrame} * p.samplesPerFrame;
    // For example, 65536 frames of 65536 samples make 2^32 blocks, one more than this allows.
    if (blocks > UINT32_MAX)
        return OpenFault::geometryTooLarge;
    const std::uint64_t superFrame = blocks * p.upsampleFactor;
    const std::uint64_t pcmBytes = superFrame * p.channelCount * outputBytes;
    if (superFrame * sizeof(double) > UINT32_MAX || pcmBytes > INT32_MAX ||
        ZOLFover::superFrameBufferBytes(p) > INT32_MAX)
        return OpenFault::geometryTooLarge;
    if (decoderBytes(p, superFrame, blocks, outputBytes) > maxDecoderBytes)
        return OpenFault::geometryTooLarge;
    return OpenFault::none;
}

// Works from the header alone, without opening or allocating anything. The cast cannot meet a
// negative width, as only 8, 16 and 32 get past the test for 0.
OpenFault checkDecoderAt(const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits)
{
    const std::uint32_t outputBytes = outputBytesPerSample(header.bitsPerSample, outputBits);
    if (outputBytes == 0)
        return OpenFault::unsupportedSampleWidth;
    return checkDecoderGeometry(
        header, decoderParametersFor(header, upsampleFactor, static_cast<std::uint32_t>(header.bitsPerSample)),
        outputBytes);
}

// Each factor is checked separately because the sizes grow with it. The order of the candidates is
// kept, and the result is empty when none passes.
std::vector<std::uint32_t> renderableFactors(const StreamHeader& header, int outputBits)
{
    std::vector<std::uint32_t> factors;
    for (std::uint32_t factor : factorsUpToDefaultRate(header.sampleRate))
        if (checkDecoderAt(header, factor, outputBits) == OpenFault::none)
            factors.push_back(factor);
    return factors;
}

// Returns 0 for a geometry that is refused, otherwise the same estimate that was held against
// maxDecoderBytes.
std::uint64_t decoderStorageBytes(const StreamHeader& header, const ZOLFover::DecoderParameters& p,
                                  std::uint32_t outputBytes)
{
    if (checkDecoderGeometry(header, p, outputBytes) != OpenFault::none)
        return 0;
    const std::uint64_t blocks = std::uint64_t{p.framesPerSuperFrame} * p.samplesPerFrame;
    return decoderBytes(p, blocks * p.upsampleFactor, blocks, outputBytes);
}

namespace {

// Null when the reader has no open file to read.
template <typename Reader, typename In, typename Out>
std::unique_ptr<Reader> makeReader(const StreamHeader& header, platform::File& file,
                                   const ZOLFover::DecoderParameters& parameters)
{
    // The file is handed over here, so the caller's object must not be used afterwards; that is
    // why the open test asks the reader.
    auto reader = std::make_unique<ZOLFoverWAVE<In, Out>>(header, std::move(file), parameters);
    if (!reader->isOpen())
        return nullptr;
    return reader;
}

// The requested output width matters only for 16-bit streams.
template <typename Reader>
std::unique_ptr<Reader> createReader(const StreamHeader& header, platform::File& file,
                                     const ZOLFover::DecoderParameters& parameters, int outputBits)
{
    // The output types must agree with outputBytesPerSample, whose result sized the checks: short,
    // int for 16-bit input goes with 4 bytes, short, short with 2. A width added to one switch has
    // to be added to the other.
    switch (parameters.bitsPerSample) {
    case 8: return makeReader<Reader, unsigned char, unsigned char>(header, file, parameters);
    case 16:
        if (outputBits == 32)
            return makeReader<Reader, short, int>(header, file, parameters);
        return makeReader<Reader, short, short>(header, file, parameters);
    case 32: return makeReader<Reader, int, int>(header, file, parameters);
    default: return nullptr;
    }
}

// Goes from cheap tests to construction, so a refused stream never gets a decoder allocated. The
// valid flag comes first because the later steps read the header's words. Exceptions thrown while
// constructing the reader are not caught here.
template <typename Reader>
OpenedReader<Reader> openReader(platform::File& file, const StreamHeader& header, std::uint32_t upsampleFactor,
                                int bitsPerSample, int outputBits)
{
    OpenedReader<Reader> opened;
    if (header.valid != 1) {
        opened.fault = OpenFault::notZolfStream;
        return opened;
    }
    const std::uint32_t outputBytes = outputBytesPerSample(bitsPerSample, outputBits);
    if (outputBytes == 0) {
        opened.fault = OpenFault::unsupportedSampleWidth;
        return opened;
    }
    const ZOLFover::DecoderParameters parameters =
        decoderParametersFor(header, upsampleFactor, static_cast<std::uint32_t>(bitsPerSample));
    opened.fault = checkDecoderGeometry(header, parameters, outputBytes);
    if (opened.fault != OpenFault::none)
        return opened;

    opened.reader = createReader<Reader>(header, file, parameters, outputBits);
    // On success the fault is still the none that checkDecoderGeometry returned.
    if (!opened.reader)
        opened.fault = OpenFault::cannotOpenFile;
    return opened;
}

} // namespace

// The file is parsed afresh: what a caller probed earlier may have changed.
OpenedDecoder openStreamDecoder(const std::filesystem::path& fileName, int upsampleFactor, int bitsPerSample,
                                int outputBits)
{
    // A failed open is not tested here; the overload taking a File reports it as cannotOpenFile.
    return openStreamDecoder(platform::File(fileName), upsampleFactor, bitsPerSample, outputBits);
}

OpenedDecoder openStreamDecoder(platform::File file, int upsampleFactor, int bitsPerSample, int outputBits)
{
    // Rewinds first, so the caller may pass a file that has already been read from.
    if (!file.isOpen() || !file.seek(0, platform::SeekOrigin::begin))
        return {nullptr, OpenFault::cannotOpenFile};
    const StreamHeader header = parseStreamHeader(file);
    // A factor that is not positive is refused as the factor 0 is.
    const std::uint32_t factor = upsampleFactor > 0 ? static_cast<std::uint32_t>(upsampleFactor) : 0;
    return openReader<IReader>(file, header, factor, bitsPerSample, outputBits);
}

// Relies on the header the caller parsed and takes the sample width from it. Unlike
// openStreamDecoder it neither rewinds the file nor parses it again.
OpenedReader<ISuperFrameReader> openSuperFrameReader(platform::File file, const StreamHeader& header,
                                                     std::uint32_t upsampleFactor, int outputBits)
{
    if (!file.isOpen())
        return {nullptr, OpenFault::cannotOpenFile};
    return openReader<ISuperFrameReader>(file, header, upsampleFactor, header.bitsPerSample, outputBits);
}

} // namespace zolf
