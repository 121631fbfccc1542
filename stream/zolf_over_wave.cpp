#include "stream/zolf_over_wave.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "reconstruction/array_allocation.h"
#include "stream/little_endian.h"
#include "stream/sample_types.h"

using ZOLFover::DecodeFault;

template <typename In, typename Out>
ZOLFoverWAVE<In, Out>::ZOLFoverWAVE(StreamHeader header, const std::filesystem::path& fileName,
                                    ZOLFover::DecoderParameters parameters)
    : ZOLFover::AZOLFover(parameters),
      clampHigh(zolf::OutputSample<Out>::high),
      clampLow(zolf::OutputSample<Out>::low)
{
    const std::uint32_t frames = parameters.framesPerSuperFrame;
    const std::uint32_t samples = parameters.samplesPerFrame;
    const std::uint32_t factor = parameters.upsampleFactor;
    pcmBuffer = ZOLFdecoding::allocateArray<std::uint8_t>(factor * samples * frames * parameters.channelCount *
                                                          sizeof(Out));
    anchorBytes = ZOLFdecoding::allocateArray<std::uint8_t>(frames * samples * sizeof(In));

    if (!fileHandle.open(fileName))
        return;

    const std::uint32_t dataFrames = header.blockAlign == 0 ? 0 : header.dataSize / header.blockAlign;
    const std::uint32_t base = frames * samples;
    totalOutputSamples = std::uint64_t{dataFrames} * factor;
    superFrameCount = base == 0 ? 0 : dataFrames / base;
    baseSamplesPerSuperFrame = static_cast<std::int32_t>(base);
    outputSamplesPerSuperFrame = static_cast<std::int32_t>(base * factor);
    outputBytesPerSuperFrame =
        static_cast<std::int32_t>(parameters.channelCount * base * factor * sizeof(Out));
    dataStart = header.dataStart;
    mapStart = header.mapStart;
    findStart = header.findStart;
    findSize = header.findSize;
    if constexpr (std::is_same_v<In, short> && std::is_same_v<Out, int>)
        inputScale = 65536;
}

template <typename In, typename Out>
ZOLFoverWAVE<In, Out>::~ZOLFoverWAVE()
{
    fileHandle.close();
    pcmBuffer.reset();
}

template <typename In, typename Out>
std::uint32_t ZOLFoverWAVE<In, Out>::getSuperFrameIndex() const
{
    return hasGeometry() ? static_cast<std::uint32_t>(currentSuperFrame()) : 0;
}

// File positions reach the system as signed 32-bit offsets.
template <typename In, typename Out>
bool ZOLFoverWAVE<In, Out>::moveTo(std::uint64_t position)
{
    return position <= static_cast<std::uint64_t>(INT32_MAX) &&
           fileHandle.seek(static_cast<std::int64_t>(position), platform::SeekOrigin::begin);
}

template <typename In, typename Out>
bool ZOLFoverWAVE<In, Out>::readMapEntry(std::uint64_t& entry)
{
    std::uint8_t bytes[8];
    if (fileHandle.read(bytes, 8) != 8)
        return false;
    entry = zolf::loadU64(bytes);
    return true;
}

// Super-frame k spans the FIND body from MAP entry k to entry k + 1; the
// last one ends at the FIND chunk's size. A span that runs backwards or is
// larger than any super-frame of this geometry can be is refused before
// anything is read into the buffer.
template <typename In, typename Out>
std::int64_t ZOLFoverWAVE<In, Out>::readSuperFrame(std::uint8_t* destination)
{
    if (!hasGeometry()) {
        setFault(DecodeFault::readFailed);
        return -1;
    }
    const std::int64_t k = currentSuperFrame();
    if (k >= superFrameCount) {
        setFault(DecodeFault::endOfStream);
        return -1;
    }
    std::uint64_t start = 0;
    std::uint64_t end = findSize;
    if (!moveTo(mapStart + 8 * static_cast<std::uint64_t>(k)) || !readMapEntry(start) ||
        (k + 1 < superFrameCount && !readMapEntry(end))) {
        setFault(DecodeFault::readFailed);
        return -1;
    }
    if (end < start) {
        setFault(DecodeFault::mapSpanReversed);
        return -1;
    }
    const std::uint64_t size = end - start;
    if (size > getDataBufferSize()) {
        setFault(DecodeFault::mapSpanTooLarge);
        return -1;
    }
    if (start > UINT32_MAX || !moveTo(findStart + start)) {
        setFault(DecodeFault::readFailed);
        return -1;
    }
    const std::int32_t delivered = fileHandle.read(destination, static_cast<std::uint32_t>(size));
    if (delivered <= 0) {
        setFault(DecodeFault::readFailed);
        return -1;
    }
    return delivered;
}

// A super-frame whose samples cannot all be read fails as a whole rather
// than decoding with samples left over from another super-frame.
template <typename In, typename Out>
std::int32_t ZOLFoverWAVE<In, Out>::readAnchorSamples(double* destination)
{
    if (!hasGeometry())
        return 0;
    const std::int64_t k = currentSuperFrame();
    const std::uint32_t byteCount = static_cast<std::uint32_t>(baseSamplesPerSuperFrame) * sizeof(In);
    const std::uint64_t position =
        dataStart + static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(byteCount);
    if (!moveTo(position))
        return 0;
    if (fileHandle.read(anchorBytes.get(), byteCount) != static_cast<std::int32_t>(byteCount))
        return 0;
    convertSamples(anchorBytes.get(), byteCount, destination);
    samplePosition = k * outputSamplesPerSuperFrame;
    return baseSamplesPerSuperFrame;
}

template <typename In, typename Out>
std::uint32_t ZOLFoverWAVE<In, Out>::convertSamples(const std::uint8_t* source, std::uint32_t byteCount,
                                                    double* destination)
{
    const std::uint32_t count = byteCount / sizeof(In);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int64_t scaled = std::int64_t{zolf::StoredSample<In>::load(source + i * sizeof(In))} * inputScale;
        destination[i] = static_cast<double>(static_cast<std::int32_t>(scaled));
    }
    return count;
}

// Clamped to the range of Out, then truncated toward zero; a NaN, which no
// well-formed stream produces, is written as the upper limit.
template <typename In, typename Out>
std::int64_t ZOLFoverWAVE<In, Out>::writeOutput(ZOLFover::IRawDataBuffer& decoded)
{
    // The decoded buffer and pcmBuffer are sized from the same geometry.
    const std::uint32_t channels = decoded.getCount();
    const std::uint32_t samples = decoded.getSize();
    std::uint8_t* out = pcmBuffer.get();
    for (std::uint32_t j = 0; j < channels; ++j) {
        const double* channel = decoded.getChannel(j)->getData();
        std::uint8_t* p = out + j * sizeof(Out);
        for (std::uint32_t i = 0; i < samples; ++i, p += channels * sizeof(Out)) {
            double x = channel[i];
            if (!(x <= clampHigh))
                x = clampHigh;
            else if (x < clampLow)
                x = clampLow;
            zolf::OutputSample<Out>::store(p, x);
        }
    }
    samplePosition = (currentSuperFrame() + 1) * outputSamplesPerSuperFrame;
    return samplePosition;
}

template <typename In, typename Out>
std::int32_t ZOLFoverWAVE<In, Out>::read(std::uint8_t* destination, std::int32_t count)
{
    if (destination == nullptr || count <= 0)
        return 0;
    if (pendingBytes == 0) {
        if (decodeSuperFrame() == -1)
            return -1;
        pendingBytes = outputBytesPerSuperFrame;
    }
    const std::uint8_t* undelivered = pcmBuffer.get() + (outputBytesPerSuperFrame - pendingBytes);
    const std::int32_t copied = std::min(count, pendingBytes);
    std::memcpy(destination, undelivered, static_cast<std::size_t>(copied));
    pendingBytes -= copied;
    return copied;
}

template <typename In, typename Out>
std::int32_t ZOLFoverWAVE<In, Out>::getTotalSamples()
{
    return static_cast<std::int32_t>(std::min<std::uint64_t>(totalOutputSamples, INT32_MAX));
}

// A negative position seeks to the start.
template <typename In, typename Out>
std::int32_t ZOLFoverWAVE<In, Out>::seek(std::int32_t position)
{
    pendingBytes = 0;
    if (!hasGeometry())
        return 0;
    const std::int32_t target = std::max(position, 0);
    samplePosition = std::int64_t{target / outputSamplesPerSuperFrame} * outputSamplesPerSuperFrame;
    return static_cast<std::int32_t>(samplePosition);
}

template class ZOLFoverWAVE<unsigned char, unsigned char>;
template class ZOLFoverWAVE<short, short>;
template class ZOLFoverWAVE<short, int>;
template class ZOLFoverWAVE<int, int>;
