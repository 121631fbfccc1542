/*
 * Opens a stream in a fixed order where each step feeds the next: the option checks, the header
 * and tags, the factor, the output width, then the decoders. The steps share one OpenedStream that
 * is filled as they go, so none can be moved ahead of the values it reads. Refusals from the
 * layers below are turned into an OpenFailure with a status and a one-line message, which can
 * later be recorded as the last error.
 */
#include "libzolf/decoder_open.h"

#include <optional>
#include <string_view>

#include "decoding/thread_count.h"
#include "libzolf/rate_choice.h"
#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/output_choice.h"
#include "stream/stream_parser.h"
#include "stream/stream_tags.h"
#include "stream/why_not_decoded.h"

namespace zolfapi {

namespace {

// How the library's messages name the width option.
constexpr std::string_view outputBitsOption = "output_bits";

platform::File openFile(const StreamOrigin& origin)
{
    platform::File file;
    const bool opened = origin.source != nullptr ? file.open(origin.source) : file.open(origin.file);
    if (!opened)
        throw OpenFailure(ZOLF_ERROR_CANNOT_OPEN, origin.path + ": " +
                                                      std::string(zolf::describeOpenFault(zolf::OpenFault::cannotOpenFile)));
    return file;
}

// The name messages give the stream.
std::string nameOf(const StreamOrigin& origin) { return origin.source != nullptr ? "stream" : origin.path; }

void readZolfHeader(const StreamOrigin& origin, OpenedStream& stream)
{
    // This handle serves the header and the tags and closes on return. The decoders are given the
    // origin again, not this file.
    platform::File file = openFile(origin);
    stream.header = parseStreamHeader(file);
    if (!isZolfStream(stream.header))
        throw OpenFailure(ZOLF_ERROR_NOT_ZOLF,
                          nameOf(origin) + ": " + zolf::notZolfStreamMessage(file, stream.header));
    stream.tags = zolf::readStreamTags(file, stream.header);
}

std::uint32_t chooseFactor(const StreamOrigin& origin, const StreamHeader& header, const zolf_decode_options& options)
{
    // Zero in the C options means not asked for, so it becomes an empty optional. Factor 0 with
    // rate 88200 on a 44100 Hz stream gives factor 2.
    const auto asked = [](int value) { return value == 0 ? std::nullopt : std::optional<std::int64_t>(value); };
    const RateChoice choice = chooseRate(header.sampleRate, asked(options.factor), asked(options.rate));
    if (choice.status != ZOLF_OK)
        throw OpenFailure(choice.status, nameOf(origin) + ": " + choice.message, choice.complaint);
    return choice.factor;
}

// An 8-bit stream asked for 8 bits is treated like a request for 0, the default. Width 16 is left
// out of that rule because a 16-bit stream decodes to 32 bits by default, so 16 must stay an
// explicit request.
int chooseBits(const StreamOrigin& origin, const StreamHeader& header, int bits)
{
    // Asking a stream for its own width is asking for what it decodes to.
    if (bits == header.bitsPerSample && bits != 16)
        bits = 0;
    try {
        return zolf::chooseOutputBits(header.bitsPerSample, bits == 0 ? std::nullopt : std::optional<int>(bits),
                                      outputBitsOption);
    } catch (const zolf::OutputRefused& refused) {
        throw OpenFailure(ZOLF_ERROR_OUTPUT_BITS, nameOf(origin) + ": " + refused.what());
    }
}

std::unique_ptr<zolf::ParallelDecoder> openDecoders(const StreamOrigin& origin, const OpenedStream& stream,
                                                    unsigned requestedThreads)
{
    // The thread count depends on the factor and width, so both must already be stored in the
    // stream.
    const unsigned threads =
        zolf::decoderThreadsFor(stream.header, stream.factor, stream.outputBits, requestedThreads);
    try {
        if (origin.source != nullptr)
            return std::make_unique<zolf::ParallelDecoder>(origin.source, stream.header, stream.factor,
                                                           stream.outputBits, threads);
        return std::make_unique<zolf::ParallelDecoder>(origin.file, stream.header,
                                                       stream.factor, stream.outputBits, threads);
    } catch (const zolf::DecoderRefused& refused) {
        throw OpenFailure(statusFor(refused.fault()), nameOf(origin) + ": " + refused.what());
    }
}

} // namespace


// A failure with a complaint goes through failSetting, which also receives the part of the message
// that follows the option; others record the message alone.
zolf_status OpenFailure::record() const
{
    return complaintText.empty() ? fail(code, what()) : failSetting(code, what(), complaintText);
}

OpenedStream openStream(const StreamOrigin& origin, const zolf_decode_options& options)
{
    // Refused before the file is touched. The cast of threads to unsigned below relies on this,
    // since -1 would become a huge count.
    if (options.factor < 0 || options.rate < 0 || options.threads < 0)
        throw OpenFailure(ZOLF_ERROR_INVALID_ARGUMENT, "factor, rate and threads must not be negative");
    if (options.factor != 0 && options.rate != 0)
        throw OpenFailure(ZOLF_ERROR_INVALID_ARGUMENT, "a factor and a rate cannot both be asked for");
    OpenedStream stream;
    readZolfHeader(origin, stream);
    stream.factor = chooseFactor(origin, stream.header, options);
    stream.outputBits = chooseBits(origin, stream.header, options.output_bits);
    stream.decoders = openDecoders(origin, stream, static_cast<unsigned>(options.threads));
    return stream;
}

std::uint32_t highestRenderableFactor(const StreamHeader& header, int outputBits)
{
    // Taking the last entry as the highest relies on the list being in ascending order. An empty
    // list has no last entry, hence the 0.
    const std::vector<std::uint32_t> factors = zolf::renderableFactors(header, outputBits);
    return factors.empty() ? 0 : factors.back();
}

} // namespace zolfapi
