#include "web/binding/web_stream.h"

#include <limits>

#include "decoding/stream_decoder.h"
#include "format/chunks.h"
#include "format/output_defaults.h"
#include "format/zolf_words.h"
#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/decoder_handle.h"
#include "stream/stream_parser.h"
#include "stream/why_not_decoded.h"
#include "web/binding/refusal.h"

namespace zolfweb {

namespace {

constexpr bool isPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::string listRates(std::uint32_t baseRate)
{
    std::string text;
    for (std::uint32_t f : zolf::factorsUpToDefaultRate(baseRate))
        text += std::to_string(std::uint64_t{baseRate} * f) + ", ";
    return text + "...";
}

StreamHeader zolfHeader(const std::filesystem::path& file, const std::string& name)
{
    platform::File handle(file);
    if (!handle.isOpen())
        throw Refusal(named(name, "cannot be opened"));
    const StreamHeader header = parseStreamHeader(handle);
    if (header.valid != 1 || header.formatTag == 0)
        throw Refusal(named(name, zolf::notZolfStreamMessage(zolf::whyNotZolf(handle, header))));
    return header;
}

// The factor of the request, worded as the command line's --factor and
// --rate refusals are.
std::uint32_t chooseFactor(std::uint32_t baseRate, const OutputRequest& request)
{
    if (baseRate == 0)
        throw Refusal("its sample rate is 0, so no output rate can be derived from it");
    std::int64_t factor = zolf::factorsUpToDefaultRate(baseRate).back();
    if (request.factor != 0) {
        factor = request.factor;
        if (factor < 1 || !isPowerOfTwo(static_cast<std::uint64_t>(factor)))
            throw Refusal("factor " + std::to_string(factor) + " is not a power of two; use 1, 2, 4, 8 ...");
    } else if (request.rate != 0) {
        const std::int64_t rate = request.rate;
        if (rate < 1 || rate % baseRate != 0 || !isPowerOfTwo(static_cast<std::uint64_t>(rate / baseRate)))
            throw Refusal("rate " + std::to_string(rate) + " is not a power-of-two multiple of the stream's " +
                          std::to_string(baseRate) + " Hz; use " + listRates(baseRate));
        factor = rate / baseRate;
    }
    if (static_cast<std::uint64_t>(factor) * baseRate > std::numeric_limits<std::int32_t>::max())
        throw Refusal("an output rate of " + std::to_string(static_cast<std::uint64_t>(factor) * baseRate) +
                      " Hz does not fit in a WAVE header; use a smaller factor");
    return static_cast<std::uint32_t>(factor);
}

int chooseBits(int streamBits, int requested)
{
    if (requested == 0)
        return zolf::defaultOutputBits(streamBits);
    if (requested != 16 && requested != 32)
        throw Refusal("bits " + std::to_string(requested) + " is not a width the decoder writes; use 16 or 32");
    if (streamBits != 16 && requested != streamBits)
        throw Refusal(std::string(streamBits == 8 ? "an " : "a ") + std::to_string(streamBits) +
                      "-bit stream decodes to " + std::to_string(streamBits) +
                      "-bit samples only; a choice of 16 or 32 bits applies to 16-bit streams");
    return requested;
}

} // namespace

WebStream::WebStream(const std::filesystem::path& file, const std::string& streamName, const OutputRequest& request)
    : name(streamName)
{
    const StreamHeader header = zolfHeader(file, name);
    try {
        factor = chooseFactor(header.sampleRate, request);
        bits = chooseBits(header.bitsPerSample, request.bits);
    } catch (const Refusal& refusal) {
        throw Refusal(named(name, refusal.what()));
    }
    openDecoder(file, static_cast<int>(factor), header.bitsPerSample, bits, &handle);
    if (handle == nullptr)
        throw Refusal(named(name, zolf::DecoderRefused(lastHandleFault(nullptr).refusal, factor).what()));

    // The decoder exists, so these products were checked to fit.
    channelCount = static_cast<int>(header.zolfWords[zolf::channelCountWord]);
    bytesPerFrame = channelCount * static_cast<int>(zolf::outputBytesPerSample(header.bitsPerSample, bits));
    outputRate = header.sampleRate * factor;
    superFrameCount =
        zolf::wholeSuperFrames(zolf::dataFrames(header.dataSize, header.blockAlign), header.zolfWords);
    samplesPerSuperFrame = zolf::baseSamplesPerSuperFrame(header.zolfWords) * factor;
}

WebStream::~WebStream() { closeDecoder(handle); }

int WebStream::read(std::uint8_t* destination, int maxBytes)
{
    const int got = readDecoder(destination, maxBytes, handle);
    if (got >= 0) {
        pendingBytes += got;
        samplePosition += pendingBytes / bytesPerFrame;
        pendingBytes %= bytesPerFrame;
        return got;
    }
    const ZOLFover::DecodeFault fault = lastHandleFault(handle).failure;
    if (fault == ZOLFover::DecodeFault::none || fault == ZOLFover::DecodeFault::endOfStream)
        return 0;
    const auto index = static_cast<std::uint64_t>(samplePosition) / samplesPerSuperFrame;
    throw Refusal(named(name, zolf::undecodedSuperFrameMessage(index, superFrameCount, ZOLFover::describeFault(fault))));
}

std::int64_t WebStream::seek(std::int64_t sample)
{
    const std::int64_t clamped = std::min<std::int64_t>(std::max<std::int64_t>(sample, 0), INT32_MAX);
    samplePosition = seekDecoder(static_cast<int>(clamped), handle);
    pendingBytes = 0;
    return samplePosition;
}

std::int64_t WebStream::totalSamples() const { return handle->getTotalSamples(); }

int WebStream::lengthMs() const { return getLengthMs(handle, static_cast<int>(outputRate)); }

} // namespace zolfweb
