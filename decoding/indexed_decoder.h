#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/byte_source.h"
#include "stream/decoder_factory.h"
#include "stream/output_geometry.h"
#include "stream/stream_header.h"
#include "stream/super_frame_reader.h"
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

// A decoder of one ZOLF stream that decodes any of its super-frames by
// index, in any order: no position is kept from one to the next, so every
// super-frame of a long stream is as near as the first.
class IndexedDecoder {
public:
    // Reads `file`, whose parsed header is `header`, at this factor and
    // output width; throws DecoderRefused when no decoder can be built.
    IndexedDecoder(const std::filesystem::path& file, const StreamHeader& header, std::uint32_t upsampleFactor,
                   int outputBits);
    // The same for a stream read through `source`.
    IndexedDecoder(std::shared_ptr<platform::ByteSource> source, const StreamHeader& header,
                   std::uint32_t upsampleFactor, int outputBits);

    // The reader's own, so that every super-frame fits the room it gives.
    const OutputGeometry& geometry() const { return reader->getOutputGeometry(); }

    // Decodes super-frame `index` into `destination`, which has room for
    // geometry().superFrameBytes(): DecodeFault::none when it decoded,
    // endOfStream past the last one, else why it cannot be decoded.
    ZOLFover::DecodeFault decode(std::uint64_t index, std::uint8_t* destination)
    {
        return reader->decodeSuperFrameAt(index, destination);
    }

private:
    IndexedDecoder(platform::File file, const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits);

    std::unique_ptr<ISuperFrameReader> reader;
};

} // namespace zolf
