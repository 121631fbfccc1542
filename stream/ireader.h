#pragma once

#include <cstdint>

#include "superframe/decode_fault.h"

// The decoder handle's interface: a stream of interleaved PCM bytes served
// one decoded super-frame at a time. Output sample positions and counts are
// 64-bit: a long stream at a high rate passes 2^31 output samples.
class IReader {
public:
    virtual ~IReader() = default;
    // Copies at most `count` bytes, never of two super-frames; -1 when no
    // further super-frame can be decoded.
    virtual std::int32_t read(std::uint8_t* destination, std::int32_t count) = 0;
    // Output samples per channel of the whole stream.
    virtual std::int64_t getTotalSamples() = 0;
    // Moves to the start of the super-frame that holds `position` (output
    // samples per channel) and returns that start.
    virtual std::int64_t seek(std::int64_t position) = 0;
    // Why the last super-frame read failed; none after one that decoded.
    virtual ZOLFover::DecodeFault getLastFault() const = 0;
};
