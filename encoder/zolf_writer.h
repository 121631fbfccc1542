#pragma once

#include <cstdint>
#include <vector>

#include "encoder/output_sink.h"
#include "format/info_tags.h"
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
// Every part's place follows from the layout, so each super-frame's samples
// and bytes go straight to their places as it is coded.
// The data chunk declares one byte more than its samples, so that the ZOLF
// header, which starts one byte before the declared end of data, follows the
// last sample and no sample is overwritten.
class ZolfWriter {
public:
    ZolfWriter(OutputSink& sink, const StreamLayout& layout);

    // The RIFF and fmt headers, the data chunk's header, the ZOLF words and
    // the MAP and FIND headers.
    void begin();
    // The next super-frame: its part of the data chunk and its compressed bytes.
    void add(const std::vector<std::int32_t>& anchors, const std::vector<std::uint8_t>& superFrame);
    // Ends the stream with the length of the audio it was made from and its
    // tags, then fills in the MAP and the FIND and RIFF sizes.
    void finish(zolf::TrueLength length, const std::vector<zolf::Tag>& tags = {});

    std::uint64_t getDataBytes() const { return dataBytes; }
    std::uint64_t getFindBytes() const { return findBytes; }
    std::uint64_t getFileBytes() const { return positions.findStart + findBytes + tailBytes; }

private:
    void writeChunkHeader(std::uint64_t position, std::uint32_t id, std::uint64_t size);

    OutputSink& sink;
    const StreamLayout& layout;
    const ZolfFilePositions positions;
    const std::uint64_t dataBytes;
    std::uint64_t findBytes = 0;
    std::vector<std::uint8_t> sampleBytes; // one super-frame's part of the data chunk
    std::uint64_t tailBytes = 0; // FIND's pad byte, the length chunk and the tags
    std::vector<std::uint64_t> entries;
};

} // namespace ZOLFencoding
