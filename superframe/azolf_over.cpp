#include "superframe/azolf_over.h"

#include <algorithm>
#include <bit>

#include "format/code_byte.h"

namespace ZOLFover {

namespace {

// Block length in output samples, in 64 bits so that a flat exponent that
// would wrap a 32-bit length to 0 shows as the huge length it stands for.
std::uint64_t blockLength(std::uint8_t code, std::uint32_t upsampleFactor)
{
    return (std::uint64_t{1} << zolf::codeExponent(code)) * upsampleFactor;
}

// A block's bytes in each of the domain-index and scale sections: one when
// it is transformed.
std::uint32_t transformByteCount(std::uint8_t code) { return zolf::isFlatCode(code) ? 0 : 1; }

} // namespace

template <typename Store>
DecodeFault AZOLFover::walkCodes(const std::uint8_t*& p, const std::uint8_t* end, const Store& store) const
{
    // Each channel holds at most one block per base-rate sample.
    const std::uint32_t capacity = parameters.framesPerSuperFrame * parameters.samplesPerFrame;
    for (std::uint32_t c = 0; c < parameters.channelCount; ++c) {
        std::uint64_t covered = 0;
        std::uint32_t count = 0;
        while (covered < superFrameLength) {
            if (p == end)
                return DecodeFault::codesPastData;
            if (count == capacity)
                return DecodeFault::tooManyBlocks;
            const std::uint8_t code = *p++;
            const std::uint64_t length = blockLength(code, parameters.upsampleFactor);
            if (length > superFrameLength - covered)
                return DecodeFault::blocksPastSuperFrame;
            store(c, count, code, length);
            ++count;
            covered += length;
        }
    }
    return DecodeFault::none;
}

AZOLFover::AZOLFover(const DecoderParameters& parameters) : parameters(parameters)
{
    superFrameLength = parameters.framesPerSuperFrame * parameters.samplesPerFrame * parameters.upsampleFactor;
    // The factory refuses geometries whose buffer passes 32 bits.
    largestSuperFrame = static_cast<std::uint32_t>(superFrameBufferBytes(parameters));
}

AZOLFover::~AZOLFover()
{
    rawBuffer.reset();
    mixer.reset();
    manager.reset();
    fractalData.reset();
}

void AZOLFover::allocateStorage()
{
    anchorSamples = std::make_unique<DoubleContainer>(superFrameLength);
    rawBuffer = std::make_unique<RawDataBuffer>(superFrameLength, parameters.channelCount);
    manager = std::make_unique<ZOLFManager>(parameters);
    fractalData = std::make_unique<FractalDataContainerCollection>(
        parameters.channelCount, parameters.framesPerSuperFrame * parameters.samplesPerFrame);
    mixer = createMixer(parameters.mixingSelector, parameters.channelCount);
}

// The current super-frame's bytes into `compressed`, a buffer no larger
// than the source can fill: a file of a few bytes that declares huge
// super-frames gets a buffer of a few bytes.
DecodeFault AZOLFover::readCompressed(std::uint32_t& byteCount)
{
    if (compressed.empty()) {
        dataBufferSize = static_cast<std::uint32_t>(
            std::max<std::uint64_t>(1, std::min<std::uint64_t>(largestSuperFrame, compressedBytesLimit())));
        compressed.resize(dataBufferSize);
    }
    const std::int64_t delivered = readSuperFrame(compressed.data());
    if (delivered < 0)
        return lastFault == DecodeFault::decodingError ? DecodeFault::readFailed : lastFault;
    // The reader never delivers more than the buffer holds; the clamp keeps
    // the unpacking inside it even if a reader did.
    byteCount = static_cast<std::uint32_t>(std::min<std::int64_t>(delivered, dataBufferSize));
    return DecodeFault::none;
}

int AZOLFover::decodeSuperFrame()
{
    // Stays the fault if anything below throws.
    lastFault = DecodeFault::decodingError;
    std::uint32_t byteCount = 0;
    DecodeFault fault = readCompressed(byteCount);
    if (fault == DecodeFault::none && !rawBuffer) {
        // The codes are walked once without storing them: a super-frame
        // whose codes do not fit fails as it would after the allocation.
        const std::uint8_t* p = compressed.data();
        fault = walkCodes(p, compressed.data() + byteCount, [](std::uint32_t, std::uint32_t, std::uint8_t,
                                                               std::uint64_t) {});
        if (fault == DecodeFault::none)
            allocateStorage();
    }
    if (fault == DecodeFault::none)
        fault = unpackSuperFrame(compressed.data(), byteCount);
    if (fault == DecodeFault::none && readAnchorSamples(anchorSamples->getData()) == 0)
        fault = DecodeFault::anchorReadFailed;
    if (fault == DecodeFault::none) {
        takeChannel0Offsets();
        fault = manager->decodeChannels(*rawBuffer, *fractalData);
    }
    if (fault != DecodeFault::none) {
        lastFault = fault;
        return -1;
    }
    mixer->mix(*rawBuffer);
    writeOutput(*rawBuffer);
    lastFault = DecodeFault::none;
    return 0;
}

// The four sections come back to back: codes of every channel, stored
// offsets of channels 1 and up, domain-index bytes, scale bytes.
DecodeFault AZOLFover::unpackSuperFrame(const std::uint8_t* bytes, std::uint32_t byteCount)
{
    if (parameters.channelCount == 0)
        return DecodeFault::decodingError;
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + byteCount;
    DecodeFault fault = unpackCodes(p, end);
    if (fault == DecodeFault::none)
        fault = unpackOffsets(p, end);
    if (fault == DecodeFault::none)
        fault = unpackTransformBytes(p, end, false);
    if (fault == DecodeFault::none)
        fault = unpackTransformBytes(p, end, true);
    return fault;
}

// A channel's codes end with the block that covers its super-frame; a block
// that reaches past it makes the super-frame malformed.
DecodeFault AZOLFover::unpackCodes(const std::uint8_t*& p, const std::uint8_t* end)
{
    const DecodeFault fault = walkCodes(p, end, [&](std::uint32_t c, std::uint32_t k, std::uint8_t code,
                                                    std::uint64_t length) {
        FractalDataContainer& channel = fractalData->getChannelData(c);
        channel.getCodes()->getData()[k] = code;
        channel.getLengths()->getData()[k] = static_cast<std::uint32_t>(length);
        channel.getCodes()->setCount(k + 1);
        channel.getLengths()->setCount(k + 1);
    });
    return fault;
}

// Channel 0 stores no offsets: its blocks take theirs from the data chunk.
DecodeFault AZOLFover::unpackOffsets(const std::uint8_t*& p, const std::uint8_t* end)
{
    const std::uint32_t bytesPerSample = parameters.bitsPerSample / 8;
    for (std::uint32_t c = 1; c < parameters.channelCount; ++c) {
        FractalDataContainer& channel = fractalData->getChannelData(c);
        const std::uint32_t count = channel.getCodes()->getCount();
        const std::uint64_t byteCount = std::uint64_t{count} * bytesPerSample;
        if (byteCount > static_cast<std::uint64_t>(end - p))
            return DecodeFault::offsetsPastData;
        channel.getOffsets()->setCount(count);
        convertSamples(p, static_cast<std::uint32_t>(byteCount), channel.getOffsets()->getData());
        p += byteCount;
    }
    return DecodeFault::none;
}

// One byte per non-flat block of each channel, in block order. The bytes
// are counted first, so that the copy needs no test per block: whether a
// block is flat varies from block to block and would defeat branch
// prediction.
DecodeFault AZOLFover::unpackTransformBytes(const std::uint8_t*& p, const std::uint8_t* end, bool scales)
{
    for (std::uint32_t c = 0; c < parameters.channelCount; ++c) {
        FractalDataContainer& channel = fractalData->getChannelData(c);
        ZOLFdecoding::IUCharDataContainer& target = scales ? *channel.getScales() : *channel.getDomainIndexes();
        const std::uint8_t* codes = channel.getCodes()->getData();
        const std::uint32_t blockCount = channel.getCodes()->getCount();
        std::uint8_t* out = target.getData();

        std::uint32_t needed = 0;
        for (std::uint32_t k = 0; k < blockCount; ++k)
            needed += transformByteCount(codes[k]);
        if (needed > static_cast<std::uint64_t>(end - p))
            return scales ? DecodeFault::scalesPastData : DecodeFault::domainIndexesPastData;

        // A flat block's byte is overwritten by the next block's, or lies
        // past the count; only bytes of the section are read.
        std::uint32_t count = 0;
        for (std::uint32_t k = 0; k < blockCount && count < needed; ++k) {
            out[count] = p[count];
            count += transformByteCount(codes[k]);
        }
        p += needed;
        target.setCount(needed);
    }
    return DecodeFault::none;
}

// Block k of channel 0 takes the anchor sample at its first base-rate
// position in the super-frame.
void AZOLFover::takeChannel0Offsets()
{
    FractalDataContainer& channel = fractalData->getChannelData(0);
    const std::uint32_t count = channel.getCodes()->getCount();
    const std::uint32_t* lengths = channel.getLengths()->getData();
    double* offsets = channel.getOffsets()->getData();
    const double* anchors = anchorSamples->getData();

    channel.getOffsets()->setCount(count);
    // The factor is a power of two in every stream the player opens: a
    // shift then stands in for the division.
    const std::uint32_t factor = parameters.upsampleFactor;
    const bool powerOfTwo = factor != 0 && (factor & (factor - 1)) == 0;
    const int shift = std::countr_zero(factor);
    std::uint32_t position = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        offsets[k] = anchors[position];
        position += powerOfTwo ? lengths[k] >> shift : lengths[k] / factor;
    }
}

} // namespace ZOLFover
