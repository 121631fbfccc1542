#pragma once

#include <cstdint>

#include "stream/output_geometry.h"
#include "superframe/decode_fault.h"

// A stream decoded by super-frame index, in any order, with no output
// position kept between calls: what the library's decoders read through,
// beside the handle's IReader.
class ISuperFrameReader {
public:
    virtual ~ISuperFrameReader() = default;
    // The output each super-frame is decoded to.
    virtual const zolf::OutputGeometry& getOutputGeometry() const = 0;
    // Decodes super-frame `index` into `destination`, which has room for a
    // whole super-frame of output: all of it is written, the padding after a
    // recorded length too. DecodeFault::none when it decoded, endOfStream
    // past the last whole super-frame. A failure inside the decoder, no
    // memory for its storage among them, is decodingError: nothing is thrown.
    virtual ZOLFover::DecodeFault decodeSuperFrameAt(std::uint64_t index, std::uint8_t* destination) noexcept = 0;
};
