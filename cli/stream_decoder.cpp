#include "cli/stream_decoder.h"

#include <limits>
#include <new>
#include <string>

#include "cli/cli_error.h"
#include "stream/decoder_handle.h"
#include "superframe/azolf_over.h"

namespace zolfcli {

namespace {

// The handle operations say only that no decoder was produced; the factory
// they use tells why.
std::string whyNoDecoder(const StreamFacts& facts, std::uint32_t upsampleFactor, int outputBits)
{
    try {
        const zolf::OpenedDecoder opened = zolf::openStreamDecoder(facts.file, static_cast<int>(upsampleFactor),
                                                                   facts.header.bitsPerSample, outputBits);
        if (opened.fault != zolf::OpenFault::none)
            return std::string(zolf::describeOpenFault(opened.fault));
    } catch (const std::bad_alloc&) {
        return "there is not enough memory for its decoder";
    }
    return "the decoder could not be opened";
}

} // namespace

StreamDecoder::StreamDecoder(const StreamFacts& facts, std::uint32_t upsampleFactor, int outputBits)
{
    const int streamBits = facts.header.bitsPerSample;
    openDecoder(facts.file, static_cast<int>(upsampleFactor), streamBits, outputBits, &handle);
    if (handle == nullptr)
        throw inputError(displayName(facts.file) + ": cannot decode at factor " + std::to_string(upsampleFactor) +
                         ": " + whyNoDecoder(facts, upsampleFactor, outputBits));

    // The decoder exists, so these products were checked to fit.
    channelCount = static_cast<int>(facts.header.zolfWords[zolf::channelCountWord]);
    bytesPerSample = static_cast<int>(zolf::outputBytesPerSample(streamBits, outputBits));
    outputRate = facts.header.sampleRate * upsampleFactor;
    superFrames = facts.superFrameCount;
    samplesPerSuperFrame = facts.samplesPerSuperFrame * upsampleFactor;
    bytesPerSuperFrame =
        static_cast<std::uint32_t>(samplesPerSuperFrame * static_cast<std::uint32_t>(channelCount * bytesPerSample));
}

StreamDecoder::~StreamDecoder() { closeDecoder(handle); }

bool StreamDecoder::decodeNext(std::uint8_t* destination, ZOLFover::DecodeFault& fault)
{
    // A read never delivers bytes of two super-frames, and a fresh
    // super-frame is handed out whole to a request of its size.
    std::uint32_t got = 0;
    while (got < bytesPerSuperFrame) {
        const int count = readDecoder(destination + got, static_cast<int>(bytesPerSuperFrame - got), handle);
        if (count < 0) {
            const auto* decoder = dynamic_cast<ZOLFover::AZOLFover*>(handle);
            fault = decoder ? decoder->getLastFault() : ZOLFover::DecodeFault::decodingError;
            // An exception inside the decoder leaves no fault of its own.
            if (fault == ZOLFover::DecodeFault::none)
                fault = ZOLFover::DecodeFault::decodingError;
            return false;
        }
        got += static_cast<std::uint32_t>(count);
    }
    fault = ZOLFover::DecodeFault::none;
    return true;
}

bool StreamDecoder::seekToSuperFrame(std::uint64_t index)
{
    const std::uint64_t position = index * samplesPerSuperFrame;
    if (!seekReaches(position))
        return false;
    seekDecoder(static_cast<int>(position), handle);
    return true;
}

bool StreamDecoder::seekReaches(std::uint64_t position)
{
    return position <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}

} // namespace zolfcli
