#include "stream/zolf_over_wave.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/chunks.h"
#include "format/little_endian.h"
#include "reconstruction/array_allocation.h"
#include "stream/sample_types.h"
#include "stream/true_length.h"

using ZOLFover::DecodeFault;

template <typename In, typename Out>
ZOLFoverWAVE<In, Out>::ZOLFoverWAVE(StreamHeader header, const std::filesystem::path& fileName,
                                    ZOLFover::DecoderParameters parameters)
    : ZOLFoverWAVE(std::move(header), platform::File(fileName), parameters)
{
}

template <typename In, typename Out>
ZOLFoverWAVE<In, Out>::ZOLFoverWAVE(StreamHeader header, platform::File file, ZOLFover::DecoderParameters parameters)
    : ZOLFover::AZOLFover(parameters),
      clampHigh(zolf::OutputSample<Out>::high),
      clampLow(zolf::OutputSample<Out>::low),
      fileHandle(std::move(file))
{
    if (!fileHandle.isOpen())
        return;

    geometry = zolf::OutputGeometry(header, parameters, sizeof(Out));
    const std::uint32_t dataFrames = zolf::dataFrames(header.dataSize, header.blockAlign);
    // Our encoder's streams say how much of the last super-frame is padding.
    lengthSamples = zolf::trueOutputSamples(header, parameters.upsampleFactor)
                        .value_or(std::uint64_t{dataFrames} * parameters.upsampleFactor);
    baseSamplesPerSuperFrame = parameters.framesPerSuperFrame * parameters.samplesPerFrame;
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
    std::uint8_t bytes[zolf::mapEntryBytes];
    if (fileHandle.read(bytes, zolf::mapEntryBytes) != zolf::mapEntryBytes)
        return false;
    entry = zolf::loadU64(bytes);
    return true;
}

// Super-frame k spans the FIND body from MAP entry k to entry k + 1; the
// last one ends at the FIND chunk's size. A span that runs backwards is
// refused. Of a longer span than the buffer holds only the buffer's worth is
// read: the buffer holds the largest super-frame of this geometry, and the
// unpacking never looks past it, so the rest cannot change the result.
template <typename In, typename Out>
bool ZOLFoverWAVE<In, Out>::locateSuperFrame(std::uint64_t& start, std::uint64_t& size)
{
    if (!hasGeometry()) {
        setFault(DecodeFault::readFailed);
        return false;
    }
    const std::uint64_t k = decodingIndex;
    const std::uint64_t superFrameCount = geometry.superFrameCount();
    if (k >= superFrameCount) {
        setFault(DecodeFault::endOfStream);
        return false;
    }
    std::uint64_t end = findSize;
    if (!moveTo(mapStart + zolf::mapEntryBytes * k) || !readMapEntry(start) ||
        (k + 1 < superFrameCount && !readMapEntry(end))) {
        setFault(DecodeFault::readFailed);
        return false;
    }
    if (end < start) {
        setFault(DecodeFault::mapSpanReversed);
        return false;
    }
    size = std::min<std::uint64_t>(end - start, getDataBufferSize());
    return true;
}

// A read from the FIND body on delivers no more than the file holds there;
// a source that cannot tell its size (0) gets the geometry's largest.
template <typename In, typename Out>
std::uint64_t ZOLFoverWAVE<In, Out>::compressedBytesLimit() const
{
    const std::uint64_t size = fileHandle.size();
    return size != 0 && size >= findStart ? size - findStart : UINT64_MAX;
}

template <typename In, typename Out>
std::int64_t ZOLFoverWAVE<In, Out>::readSuperFrame(std::uint8_t* destination)
{
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    if (!locateSuperFrame(start, size))
        return -1;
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
    const std::uint32_t byteCount = baseSamplesPerSuperFrame * sizeof(In);
    // Made with the decoder's other storage, at the first super-frame.
    if (!anchorBytes)
        anchorBytes = ZOLFdecoding::allocateArray<std::uint8_t>(byteCount);
    if (!moveTo(dataStart + decodingIndex * byteCount))
        return 0;
    if (fileHandle.read(anchorBytes.get(), byteCount) != static_cast<std::int32_t>(byteCount))
        return 0;
    convertSamples(anchorBytes.get(), byteCount, destination);
    return static_cast<std::int32_t>(baseSamplesPerSuperFrame);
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

namespace {

#if defined(__SSE2__)
// Two decoded values clamped to [low, high] (a NaN to high) and truncated
// toward zero, as the scalar rule below does one at a time: the compare is
// false for a NaN and for values above high, and maxpd keeps the value
// unless it is below low. The results sit in the low two 32-bit lanes.
inline __m128i clampAndTruncate(__m128d x, __m128d high, __m128d low)
{
    const __m128d inRange = _mm_cmple_pd(x, high);
    x = _mm_or_pd(_mm_and_pd(inRange, x), _mm_andnot_pd(inRange, high));
    return _mm_cvttpd_epi32(_mm_max_pd(x, low));
}
#endif

template <typename Out>
inline void storeOutput(std::uint8_t* p, std::int32_t value)
{
    zolf::OutputSample<Out>::store(p, static_cast<double>(value));
}

} // namespace

// Made at the first super-frame IReader serves: a decoder that writes into
// its callers' buffers never needs it.
template <typename In, typename Out>
std::uint8_t* ZOLFoverWAVE<In, Out>::outputBuffer()
{
    if (outputTarget != nullptr)
        return outputTarget;
    if (!pcmBuffer)
        pcmBuffer = ZOLFdecoding::allocateArray<std::uint8_t>(geometry.superFrameBytes());
    return pcmBuffer.get();
}

// Clamped to the range of Out, then truncated toward zero; a NaN, which no
// well-formed stream produces, is written as the upper limit.
template <typename In, typename Out>
std::int64_t ZOLFoverWAVE<In, Out>::writeOutput(ZOLFover::IRawDataBuffer& decoded)
{
    // The decoded buffer and the output are sized from the same parameters.
    const std::uint32_t channels = decoded.getCount();
    const std::uint32_t samples = decoded.getSize();
    std::uint8_t* out = outputBuffer();
    const std::size_t frameBytes = std::size_t{channels} * sizeof(Out);
    std::uint32_t done = 0;
#if defined(__SSE2__)
    const __m128d high = _mm_set1_pd(clampHigh);
    const __m128d low = _mm_set1_pd(clampLow);
    done = samples & ~1u;
    if constexpr (std::is_same_v<Out, int>) {
        if (channels == 2) {
            // Both channels of two frames in one 16-byte store.
            const double* left = decoded.getChannel(0)->getData();
            const double* right = decoded.getChannel(1)->getData();
            for (std::uint32_t i = 0; i < done; i += 2) {
                const __m128i l = clampAndTruncate(_mm_loadu_pd(left + i), high, low);
                const __m128i r = clampAndTruncate(_mm_loadu_pd(right + i), high, low);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t{i} * 8), _mm_unpacklo_epi32(l, r));
            }
        }
    }
    if (!(std::is_same_v<Out, int> && channels == 2)) {
        for (std::uint32_t j = 0; j < channels; ++j) {
            const double* channel = decoded.getChannel(j)->getData();
            std::uint8_t* p = out + j * sizeof(Out);
            for (std::uint32_t i = 0; i < done; i += 2, p += 2 * frameBytes) {
                const __m128i values = clampAndTruncate(_mm_loadu_pd(channel + i), high, low);
                storeOutput<Out>(p, _mm_cvtsi128_si32(values));
                storeOutput<Out>(p + frameBytes, _mm_cvtsi128_si32(_mm_shuffle_epi32(values, 1)));
            }
        }
    }
#endif
    for (std::uint32_t j = 0; j < channels; ++j) {
        const double* channel = decoded.getChannel(j)->getData();
        std::uint8_t* p = out + done * frameBytes + j * sizeof(Out);
        for (std::uint32_t i = done; i < samples; ++i, p += frameBytes) {
            double x = channel[i];
            if (!(x <= clampHigh))
                x = clampHigh;
            else if (x < clampLow)
                x = clampLow;
            zolf::OutputSample<Out>::store(p, x);
        }
    }
    return samples;
}

template <typename In, typename Out>
DecodeFault ZOLFoverWAVE<In, Out>::decodeInto(std::uint64_t index, std::uint8_t* destination) noexcept
{
    decodingIndex = index;
    outputTarget = destination;
    try {
        decodeSuperFrame();
    } catch (...) {
        // The fault stays decodingError, which decodeSuperFrame set first.
    }
    outputTarget = nullptr;
    return getLastFault();
}

template <typename In, typename Out>
DecodeFault ZOLFoverWAVE<In, Out>::decodeSuperFrameAt(std::uint64_t index, std::uint8_t* destination) noexcept
{
    if (destination == nullptr) {
        setFault(DecodeFault::decodingError);
        return DecodeFault::decodingError;
    }
    return decodeInto(index, destination);
}

// A whole super-frame per decode, but the last of a stream that records its
// length ends with that length.
template <typename In, typename Out>
std::int32_t ZOLFoverWAVE<In, Out>::read(std::uint8_t* destination, std::int32_t count)
{
    if (destination == nullptr || count <= 0)
        return 0;
    if (pendingBytes == 0) {
        const auto bytes = static_cast<std::int32_t>(geometry.superFrameBytesAt(nextSuperFrame));
        if (bytes == 0 && hasGeometry()) {
            setFault(DecodeFault::endOfStream);
            return -1;
        }
        if (decodeInto(nextSuperFrame, nullptr) != DecodeFault::none)
            return -1;
        ++nextSuperFrame;
        deliveredBytes = bytes;
        pendingBytes = bytes;
    }
    const std::uint8_t* undelivered = pcmBuffer.get() + (deliveredBytes - pendingBytes);
    const std::int32_t copied = std::min(count, pendingBytes);
    std::memcpy(destination, undelivered, static_cast<std::size_t>(copied));
    pendingBytes -= copied;
    return copied;
}

template <typename In, typename Out>
std::int64_t ZOLFoverWAVE<In, Out>::getTotalSamples()
{
    return static_cast<std::int64_t>(lengthSamples);
}

// A negative position seeks to the start.
template <typename In, typename Out>
std::int64_t ZOLFoverWAVE<In, Out>::seek(std::int64_t position)
{
    pendingBytes = 0;
    if (!hasGeometry())
        return 0;
    const std::uint64_t superFrame = geometry.superFrameSamples();
    nextSuperFrame = static_cast<std::uint64_t>(std::max<std::int64_t>(position, 0)) / superFrame;
    return static_cast<std::int64_t>(nextSuperFrame * superFrame);
}

template class ZOLFoverWAVE<unsigned char, unsigned char>;
template class ZOLFoverWAVE<short, short>;
template class ZOLFoverWAVE<short, int>;
template class ZOLFoverWAVE<int, int>;
