#include "web/binding/web_stream.h"

#include "decoding/indexed_decoder.h"
#include "format/chunks.h"
#include "format/zolf_words.h"
#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/decoder_handle.h"
#include "stream/output_choice.h"
#include "stream/stream_description.h"
#include "stream/stream_parser.h"
#include "stream/why_not_decoded.h"
#include "web/binding/refusal.h"

namespace zolfweb {

namespace {

constexpr zolf::OutputOptionNames apiNames{"factor", "rate", "bits"};

StreamHeader zolfHeader(const std::filesystem::path& file, const std::string& name)
{
    platform::File handle(file);
    if (!handle.isOpen())
        throw Refusal(named(name, "cannot be opened"));
    const StreamHeader header = parseStreamHeader(handle);
    if (probeStream(file).isZolf != 1)
        throw Refusal(named(name, zolf::notZolfStreamMessage(handle, header)));
    return header;
}

} // namespace

WebStream::WebStream(const std::filesystem::path& file, const std::string& streamName, const OutputRequest& request)
    : name(streamName)
{
    const StreamHeader header = zolfHeader(file, name);
    try {
        factor = zolf::chooseUpsampleFactor(header.sampleRate, request.factor, request.rate, apiNames);
        bits = zolf::chooseOutputBits(header.bitsPerSample, request.bits, apiNames);
    } catch (const zolf::OutputRefused& refused) {
        throw Refusal(named(name, refused.what()));
    }
    zolf::OpenedDecoder opened = zolf::openStreamDecoder(file, static_cast<int>(factor), header.bitsPerSample, bits);
    if (!opened.reader)
        throw Refusal(named(name, zolf::DecoderRefused(opened.fault, factor).what()));
    handle = opened.reader.release();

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
    const ZOLFover::DecodeFault fault = handle->getLastFault();
    if (fault == ZOLFover::DecodeFault::none || fault == ZOLFover::DecodeFault::endOfStream)
        return 0;
    const auto index = static_cast<std::uint64_t>(samplePosition) / samplesPerSuperFrame;
    throw Refusal(named(name, zolf::undecodedSuperFrameMessage(index, superFrameCount, ZOLFover::describeFault(fault))));
}

std::int64_t WebStream::seek(std::int64_t sample)
{
    samplePosition = seekDecoder(std::max<std::int64_t>(sample, 0), handle);
    pendingBytes = 0;
    return samplePosition;
}

std::int64_t WebStream::totalSamples() const { return handle->getTotalSamples(); }

int WebStream::lengthMs() const { return getLengthMs(handle, static_cast<int>(outputRate)); }

} // namespace zolfweb
