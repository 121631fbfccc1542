#pragma once

#include <cstdint>
#include <vector>

#include "encoder/output_sink.h"
#include "format/length_chunk.h"
#include "encoder/stream_layout.h"

namespace ZOLFencoding {

// Where the writer puts the parts of a stream of this layout: the data
// chunk's samples, the MAP body and the FIND body.
struct ZolfFilePositions {
    explicit ZolfFilePositions(const StreamLayout& layout);
    std::uint64_t dataStart = 0;
    std::uint64_t mapStart = 0;
    std::uint64_t findStart = 0;
};

// Writes a ZOLF stream: an ordinary mono PCM WAVE (fmt, and data holding
// channel 0's anchor samples) followed by the ZOLF, MAP and FIND chunks.
// The data chunk declares one byte more than its samples, so that the ZOLF
// header, which starts one byte before the declared end of data, follows the
// last sample and no sample is overwritten.
class ZolfWriter {
public:
    ZolfWriter(OutputSink& sink, const StreamLayout& layout);

    // RIFF and fmt headers, the data chunk, the ZOLF words and room for the MAP.
    void begin(const std::vector<std::int32_t>& anchors);
    // Compressed super-frames, in order.
    void add(const std::vector<std::uint8_t>& superFrame);
    // Ends the stream with the length of the audio it was made from, then
    // fills in the MAP and the FIND and RIFF sizes.
    void finish(zolf::TrueLength length);

    std::uint64_t getDataBytes() const { return dataBytes; }
    std::uint64_t getFindBytes() const { return findBytes; }
    std::uint64_t getFileBytes() const { return positions.findStart + findBytes + tailBytes; }

private:
    void rewriteChunkHeader(std::uint64_t position, std::uint32_t id, std::uint64_t size);

    OutputSink& sink;
    const StreamLayout& layout;
    const ZolfFilePositions positions;
    std::uint64_t dataBytes = 0;
    std::uint64_t findBytes = 0;
    std::uint64_t tailBytes = 0; // FIND's pad byte and the length chunk
    std::vector<std::uint64_t> entries;
};

} // namespace ZOLFencoding
