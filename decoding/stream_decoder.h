#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/byte_source.h"
#include "stream/decoder_factory.h"
#include "stream/ireader.h"
#include "stream/stream_header.h"
#include "superframe/decode_fault.h"

namespace zolf {

// No decoder could be opened for a stream at the asked factor and width.
class DecoderRefused : public std::runtime_error {
public:
    DecoderRefused(OpenFault fault, std::uint32_t upsampleFactor);
    OpenFault fault() const { return refusal; }

private:
    OpenFault refusal;
};

// A decoder of one ZOLF stream, driven through the handle operations one
// whole super-frame at a time.
class StreamDecoder {
public:
    // Opens `file`, whose parsed header is `header`; throws DecoderRefused
    // when the handle operations produce no decoder.
    StreamDecoder(const std::filesystem::path& file, const StreamHeader& header, std::uint32_t upsampleFactor,
                  int outputBits);
    // The same for a stream read through `source`.
    StreamDecoder(std::shared_ptr<platform::ByteSource> source, const StreamHeader& header,
                  std::uint32_t upsampleFactor, int outputBits);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    int channels() const { return channelCount; }
    int outputBits() const { return bytesPerSample * 8; }
    std::uint32_t sampleRate() const { return outputRate; }
    std::uint64_t superFrameCount() const { return superFrames; }
    // Output bytes and output samples per channel of one super-frame.
    std::uint32_t superFrameBytes() const { return bytesPerSuperFrame; }
    std::uint64_t superFrameSamples() const { return samplesPerSuperFrame; }
    // Output samples per channel of the whole stream: every whole
    // super-frame, or the length its encoder recorded, which ends inside
    // the last one.
    std::uint64_t totalSamples() const { return outputSamples; }
    // Output bytes of super-frame `index`: superFrameBytes(), fewer for the
    // last one of a stream that records its length.
    std::uint32_t superFrameBytesAt(std::uint64_t index) const;

    // Decodes the next super-frame into `destination` (room for
    // superFrameBytes() bytes; superFrameBytesAt() of them are written).
    // False at the end of the stream and at a super-frame that
    // cannot be decoded, with the reason in `fault`.
    bool decodeNext(std::uint8_t* destination, ZOLFover::DecodeFault& fault);

    // Moves to the start of super-frame `index`; false when the position
    // does not fit the handle's 32-bit sample positions.
    bool seekToSuperFrame(std::uint64_t index);

    // Whether a seek can reach this output sample position.
    static bool seekReaches(std::uint64_t position);

private:
    // The geometry of the opened handle, or DecoderRefused when none opened.
    void describe(const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits);

    IReader* handle = nullptr;
    int channelCount = 0;
    int bytesPerSample = 0;
    std::uint32_t outputRate = 0;
    std::uint64_t superFrames = 0;
    std::uint32_t bytesPerSuperFrame = 0;
    std::uint64_t samplesPerSuperFrame = 0;
    std::uint64_t outputSamples = 0;
    std::uint64_t nextSuperFrame = 0;
};

} // namespace zolf
