#pragma once

#include <cstdint>
#include <vector>

#include "encoder/output_sink.h"
#include "encoder/stream_layout.h"

namespace ZOLFencoding {

// Writes a ZOLF stream: an ordinary mono PCM WAVE (fmt, and data holding
// channel 0's anchor samples) followed by the ZOLF, MAP and FIND chunks.
// The data chunk declares one byte more than its samples, so that the ZOLF
// header, which the format places at dataStart + dataSize - 1, starts right
// after the last sample and no sample is overwritten.
class ZolfWriter {
public:
    ZolfWriter(OutputSink& sink, const StreamLayout& layout);

    // RIFF and fmt headers, the data chunk, the ZOLF words and room for the MAP.
    void begin(const std::vector<std::int32_t>& anchors);
    // Compressed super-frames, in order.
    void add(const std::vector<std::uint8_t>& superFrame);
    // Fills in the MAP and the FIND and RIFF sizes.
    void finish();

    std::uint64_t getDataBytes() const { return dataBytes; }
    std::uint64_t getFindBytes() const { return findBytes; }
    std::uint64_t getFileBytes() const { return findStart + findBytes; }

private:
    OutputSink& sink;
    const StreamLayout& layout;
    std::uint64_t dataBytes = 0;
    std::uint64_t mapStart = 0;
    std::uint64_t findStart = 0;
    std::uint64_t findBytes = 0;
    std::vector<std::uint64_t> entries;
};

} // namespace ZOLFencoding
