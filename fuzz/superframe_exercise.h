#pragma once

// One compressed super-frame unpacked and reconstructed from memory, with a
// geometry taken from the first bytes of the input and folded into small
// ranges so that every input decodes in well under a millisecond.
//
// Input layout:
//   byte 0      channel count - 1 (mod 8)
//   byte 1      frames per super-frame - 1 (mod 4)
//   byte 2      samples per frame - 1
//   byte 3      log2 of the upsample factor (mod 5: 1 to 16)
//   bytes 4-5   domain position divisor - 1, little-endian
//   byte 6      sample width (mod 3: 8, 16, 32 bits); mixing selector (/ 3, mod 4)
//   byte 7      how much of the super-frame the second read delivers, in 256ths
//   the rest    the compressed super-frame; channel 0's anchor samples are
//               read from it cyclically
//
// The super-frame is decoded three times by one decoder: whole, cut short,
// and whole again, which must give the first result bit for bit (nothing of
// an earlier super-frame may leak into a later one). Each time the verdict
// and the samples must be those of the reference decoder (reference_decoder.h). Under AddressSanitizer
// the part of the buffer past the delivered bytes is poisoned, so reading a
// byte that the read did not deliver is reported even inside the buffer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/reference_decoder.h"
#include "stream/sample_types.h"
#include "superframe/azolf_over.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZOLF_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLF_FUZZ_ASAN 1
#endif
#endif
#ifdef ZOLF_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace zolffuzz {

constexpr std::size_t superFrameHeaderBytes = 8;

struct SuperFrameInput {
    ZOLFover::DecoderParameters parameters;
    const std::uint8_t* superFrame = nullptr;
    std::uint32_t superFrameBytes = 0;
    std::uint32_t shortReadBytes = 0;
};

// False when the input is too short to hold a geometry.
inline bool readSuperFrameInput(const std::uint8_t* data, std::size_t size, SuperFrameInput& input)
{
    if (size < superFrameHeaderBytes)
        return false;
    static constexpr std::uint32_t widths[] = {8, 16, 32};
    ZOLFover::DecoderParameters& p = input.parameters;
    p.channelCount = (data[0] % 8u) + 1;
    p.framesPerSuperFrame = (data[1] % 4u) + 1;
    p.samplesPerFrame = std::uint32_t{data[2]} + 1;
    p.upsampleFactor = 1u << (data[3] % 5u);
    p.domainPositionDivisor = (std::uint32_t{data[4]} | std::uint32_t{data[5]} << 8) + 1;
    p.bitsPerSample = widths[data[6] % 3u];
    p.mixingSelector = static_cast<std::int32_t>((data[6] / 3u) % 4u);
    input.superFrame = data + superFrameHeaderBytes;
    input.superFrameBytes = static_cast<std::uint32_t>(std::min<std::size_t>(size - superFrameHeaderBytes, UINT32_MAX));
    input.shortReadBytes = static_cast<std::uint32_t>(std::uint64_t{input.superFrameBytes} * data[7] / 256);
    return true;
}

// The inverse, for seeds: a geometry within the ranges above and a packed
// super-frame.
inline std::vector<std::uint8_t> makeSuperFrameInput(const ZOLFover::DecoderParameters& p,
                                                     const std::vector<std::uint8_t>& superFrame,
                                                     std::uint8_t shortRead = 128)
{
    unsigned log2Factor = 0;
    while ((1u << log2Factor) < p.upsampleFactor)
        ++log2Factor;
    const unsigned widthIndex = p.bitsPerSample == 8 ? 0 : p.bitsPerSample == 16 ? 1 : 2;
    const std::uint32_t divisor = p.domainPositionDivisor - 1;
    std::vector<std::uint8_t> input = {
        static_cast<std::uint8_t>(p.channelCount - 1),
        static_cast<std::uint8_t>(p.framesPerSuperFrame - 1),
        static_cast<std::uint8_t>(p.samplesPerFrame - 1),
        static_cast<std::uint8_t>(log2Factor),
        static_cast<std::uint8_t>(divisor & 0xFF),
        static_cast<std::uint8_t>(divisor >> 8),
        static_cast<std::uint8_t>(widthIndex + 3 * static_cast<unsigned>(p.mixingSelector)),
        shortRead,
    };
    input.insert(input.end(), superFrame.begin(), superFrame.end());
    return input;
}

namespace detail {

template <typename In>
std::uint32_t convertStored(const std::uint8_t* source, std::uint32_t byteCount, double* destination)
{
    const std::uint32_t count = byteCount / sizeof(In);
    for (std::uint32_t i = 0; i < count; ++i)
        destination[i] = static_cast<double>(zolf::StoredSample<In>::load(source + i * sizeof(In)));
    return count;
}

inline std::uint32_t convertAnyWidth(std::uint32_t bits, const std::uint8_t* source, std::uint32_t byteCount,
                                     double* destination)
{
    switch (bits) {
    case 8: return convertStored<unsigned char>(source, byteCount, destination);
    case 16: return convertStored<short>(source, byteCount, destination);
    default: return convertStored<int>(source, byteCount, destination);
    }
}

// Serves the super-frame and its anchors from memory and keeps what the
// decoding wrote out.
class MemoryDecoder final : public ZOLFover::AZOLFover {
public:
    MemoryDecoder(const SuperFrameInput& input)
        : AZOLFover(input.parameters), bytes(input.superFrame)
    {
        const ZOLFover::DecoderParameters& p = input.parameters;
        const std::uint32_t width = p.bitsPerSample / 8;
        const std::uint32_t base = p.framesPerSuperFrame * p.samplesPerFrame;
        std::vector<std::uint8_t> stored(std::size_t{base} * width);
        for (std::size_t i = 0; i < stored.size() && input.superFrameBytes > 0; ++i)
            stored[i] = input.superFrame[i % input.superFrameBytes];
        anchors.resize(base);
        convertAnyWidth(p.bitsPerSample, stored.data(), static_cast<std::uint32_t>(stored.size()), anchors.data());
    }

    ~MemoryDecoder() override { unpoison(); }

    const std::vector<double>& getAnchors() const { return anchors; }
    std::uint32_t bufferSize() const { return getDataBufferSize(); }

    void deliver(std::uint32_t count) { deliverBytes = count; }
    int writeCalls = 0;
    std::vector<double> output;

protected:
    std::int64_t readSuperFrame(std::uint8_t* destination) override
    {
        unpoison();
        const std::uint32_t capacity = getDataBufferSize();
        const std::uint32_t count = std::min(deliverBytes, capacity);
        if (count > 0)
            std::memcpy(destination, bytes, count);
#ifdef ZOLF_FUZZ_ASAN
        poisoned = destination + count;
        poisonedBytes = capacity - count;
        ASAN_POISON_MEMORY_REGION(poisoned, poisonedBytes);
#endif
        return count;
    }

    std::int32_t readAnchorSamples(double* destination) override
    {
        std::copy(anchors.begin(), anchors.end(), destination);
        return static_cast<std::int32_t>(anchors.size());
    }

    std::uint32_t convertSamples(const std::uint8_t* source, std::uint32_t byteCount, double* destination) override
    {
        return convertAnyWidth(getParameters().bitsPerSample, source, byteCount, destination);
    }

    std::int64_t writeOutput(ZOLFover::IRawDataBuffer& decoded) override
    {
        ++writeCalls;
        output.clear();
        for (std::uint32_t c = 0; c < decoded.getCount(); ++c) {
            const double* data = decoded.getChannel(c)->getData();
            output.insert(output.end(), data, data + decoded.getSize());
        }
        return 0;
    }

private:
    void unpoison()
    {
#ifdef ZOLF_FUZZ_ASAN
        if (poisoned != nullptr)
            ASAN_UNPOISON_MEMORY_REGION(poisoned, poisonedBytes);
        poisoned = nullptr;
#endif
    }

    const std::uint8_t* bytes;
    std::uint32_t deliverBytes = 0;
    std::vector<double> anchors;
#ifdef ZOLF_FUZZ_ASAN
    std::uint8_t* poisoned = nullptr;
    std::size_t poisonedBytes = 0;
#endif
};

struct Outcome {
    int result = 0;
    ZOLFover::DecodeFault fault = ZOLFover::DecodeFault::none;
    std::vector<double> output;
};

inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

inline double convertOne(std::uint32_t bits, const std::uint8_t* source)
{
    double value = 0.0;
    convertAnyWidth(bits, source, bits / 8, &value);
    return value;
}

inline std::string decodeOnce(MemoryDecoder& decoder, const SuperFrameInput& input, std::uint32_t delivered,
                              Outcome& outcome)
{
    decoder.deliver(delivered);
    const int writesBefore = decoder.writeCalls;
    try {
        outcome.result = decoder.decodeSuperFrame();
    } catch (const std::exception& e) {
        return std::string("decodeSuperFrame threw: ") + e.what();
    }
    outcome.fault = decoder.getLastFault();
    const std::string fault(ZOLFover::describeFault(outcome.fault));
    if (outcome.result != 0 && outcome.result != -1)
        return "decodeSuperFrame returned " + std::to_string(outcome.result);
    if ((outcome.result == 0) != (outcome.fault == ZOLFover::DecodeFault::none))
        return "result " + std::to_string(outcome.result) + " with fault \"" + fault + "\"";
    if (outcome.fault == ZOLFover::DecodeFault::decodingError)
        return "an internal decoding error";
    if (decoder.writeCalls != writesBefore + (outcome.result == 0 ? 1 : 0))
        return "writeOutput called " + std::to_string(decoder.writeCalls - writesBefore) + " times";
    if (outcome.result == 0) {
        outcome.output = decoder.output;
        for (double x : outcome.output) {
            if (!std::isfinite(x))
                return "a decoded sample is not finite";
        }
    }

    const std::uint32_t bits = input.parameters.bitsPerSample;
    const ReferenceDecode reference =
        referenceDecode(input.parameters, input.superFrame, std::min(delivered, decoder.bufferSize()),
                        decoder.getAnchors(), [bits](const std::uint8_t* p) { return convertOne(bits, p); });
    if (reference.wellFormed != (outcome.result == 0))
        return reference.wellFormed ? "a well-formed super-frame was refused: \"" + fault + "\""
                                    : std::string("a malformed super-frame was decoded");
    if (reference.wellFormed && !sameBits(outcome.output, reference.samples)) {
        if (outcome.output.size() != reference.samples.size())
            return "the decoder wrote " + std::to_string(outcome.output.size()) + " samples, the reference " +
                   std::to_string(reference.samples.size());
        std::size_t i = 0;
        while (std::memcmp(&outcome.output[i], &reference.samples[i], sizeof(double)) == 0)
            ++i;
        return "sample " + std::to_string(i) + " is " + std::to_string(outcome.output[i]) + ", the reference gives " +
               std::to_string(reference.samples[i]);
    }
    return {};
}

} // namespace detail

// Empty when the three decodes behaved; otherwise what went wrong.
inline std::string exerciseSuperFrame(const std::uint8_t* data, std::size_t size)
{
    SuperFrameInput input;
    if (!readSuperFrameInput(data, size, input))
        return {};
    detail::MemoryDecoder decoder(input);
    detail::Outcome whole;
    detail::Outcome cut;
    detail::Outcome again;
    std::string problem = detail::decodeOnce(decoder, input, input.superFrameBytes, whole);
    if (problem.empty())
        problem = detail::decodeOnce(decoder, input, input.shortReadBytes, cut);
    if (problem.empty())
        problem = detail::decodeOnce(decoder, input, input.superFrameBytes, again);
    if (problem.empty() && (again.result != whole.result || again.fault != whole.fault ||
                            !detail::sameBits(again.output, whole.output)))
        problem = "decoding the same super-frame again gave another result";
    return problem;
}

} // namespace zolffuzz
