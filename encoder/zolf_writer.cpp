/*
 * Writes the stream by position instead of in file order. The constructor derives the start of the
 * data, MAP and FIND bodies from the layout alone; begin writes what is known beforehand, add puts
 * a super-frame's samples and bytes in place and notes its FIND offset, and finish writes what
 * depends on the totals. Call begin first, then add for the super-frames in stream order, then
 * finish; entries and findBytes carry the progress from call to call.
 */
#include "encoder/zolf_writer.h"

#include <stdexcept>

#include "encoder/encode_error.h"
#include "format/chunks.h"
#include "format/little_endian.h"
#include "format/zolf_words.h"

namespace ZOLFencoding {

namespace {

class Bytes {
public:
    void u16(std::uint32_t v)
    {
        std::uint8_t bytes[2];
        zolf::storeU16(bytes, static_cast<std::uint16_t>(v));
        append(bytes);
    }
    void u32(std::uint32_t v)
    {
        std::uint8_t bytes[4];
        zolf::storeU32(bytes, v);
        append(bytes);
    }
    void chunkHeader(std::uint32_t id, std::uint64_t size)
    {
        std::uint8_t bytes[zolf::chunkHeaderBytes];
        zolf::storeChunkHeader(bytes, zolf::ChunkHeader{id, static_cast<std::uint32_t>(size)});
        append(bytes);
    }
    void words(const zolf::ZolfWords& words)
    {
        std::uint8_t bytes[zolf::zolfChunkSize];
        zolf::storeZolfWords(bytes, words);
        append(bytes);
    }
    std::vector<std::uint8_t> data;

private:
    // The count is deduced from the array's type, so the whole array is appended and no length can
    // be passed wrongly.
    template <std::size_t count>
    void append(const std::uint8_t (&bytes)[count])
    {
        data.insert(data.end(), bytes, bytes + count);
    }
};

// Bytes of the MAP body.
std::uint64_t mapBytes(const StreamLayout& layout) { return zolf::mapEntryBytes * layout.superFrames; }

} // namespace

ZolfFilePositions::ZolfFilePositions(const StreamLayout& layout)
{
    // 12 + 8 + 16 + 8 = 44 bytes come before the first sample.
    dataStart = zolf::riffHeaderBytes + zolf::chunkHeaderBytes + zolf::fmtBodyBytes + zolf::chunkHeaderBytes;
    const std::uint64_t dataBytes = layout.paddedFrames() * layout.bytesPerSample();
    // The ZOLF header and body and the MAP header take 48 bytes after the samples. With 1000 data
    // bytes and 10 super-frames the MAP body starts at 44 + 1000 + 48 = 1092 and the FIND body at
    // 1092 + 80 + 8 = 1180.
    mapStart = dataStart + dataBytes + zolf::chunkHeaderBytes + zolf::zolfChunkSize + zolf::chunkHeaderBytes;
    findStart = mapStart + mapBytes(layout) + zolf::chunkHeaderBytes;
}

// The sink and the layout are held by reference and must outlive the writer.
ZolfWriter::ZolfWriter(OutputSink& sink, const StreamLayout& layout)
    : sink(sink), layout(layout), positions(layout), dataBytes(layout.paddedFrames() * layout.bytesPerSample())
{
}

void ZolfWriter::begin()
{
    const std::uint32_t bytesPerSample = layout.bytesPerSample();
    Bytes head;
    head.chunkHeader(zolf::riffChunkId, 0); // size written by finish
    head.u32(zolf::waveFormId);
    head.chunkHeader(zolf::fmtChunkId, zolf::fmtBodyBytes);
    head.u16(zolf::pcmFormatTag);
    head.u16(1);
    head.u32(layout.sampleRate);
    // With one channel a frame is one sample: 44100 Hz at 2 bytes gives 88200 bytes per second and
    // a block align of 2.
    head.u32(layout.sampleRate * bytesPerSample);
    head.u16(bytesPerSample);
    head.u16(layout.bitsPerSample);
    head.chunkHeader(zolf::dataChunkId, zolf::declaredDataSize(dataBytes));
    sink.writeAt(0, head.data.data(), head.data.size());

    Bytes words;
    words.chunkHeader(zolf::zolfChunkId, zolf::zolfChunkSize);
    words.words(layout.zolfWords());
    // This size is already final, since the layout fixes the number of super-frames before one is
    // added.
    words.chunkHeader(zolf::mapChunkId, mapBytes(layout));
    sink.writeAt(positions.dataStart + dataBytes, words.data.data(), words.data.size());
    // The MAP's entries and the FIND size are written by finish.
    entries.reserve(static_cast<std::size_t>(layout.superFrames));
}

void ZolfWriter::add(const std::vector<std::int32_t>& anchors, const std::vector<std::uint8_t>& superFrame)
{
    // The sample count must match exactly, because the data position below is the number of
    // super-frames so far times the size of this one.
    if (anchors.size() != layout.samplesPerSuperFrame() || entries.size() >= layout.superFrames)
        throw std::logic_error("a super-frame that does not belong to the stream");
    const std::uint32_t bytesPerSample = layout.bytesPerSample();
    sampleBytes.resize(anchors.size() * bytesPerSample);
    std::uint8_t* p = sampleBytes.data();
    for (std::int32_t anchor : anchors) {
        const auto bits = static_cast<std::uint32_t>(anchor);
        for (std::uint32_t i = 0; i < bytesPerSample; ++i)
            *p++ = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    sink.writeAt(positions.dataStart + entries.size() * sampleBytes.size(), sampleBytes.data(), sampleBytes.size());

    // Room is left for FIND's pad byte and the length chunk.
    if (positions.findStart + findBytes + superFrame.size() + 1 + zolf::lengthChunkBytes > INT32_MAX)
        throw streamTooLong();
    sink.writeAt(positions.findStart + findBytes, superFrame.data(), superFrame.size());
    // The entry is where these bytes start, so it is taken before findBytes grows: sizes 10, 7 and
    // 5 give entries 0, 10 and 17.
    entries.push_back(findBytes);
    findBytes += superFrame.size();
}

void ZolfWriter::finish(zolf::TrueLength length, const std::vector<zolf::Tag>& tags)
{
    // The MAP header already declares an entry for every super-frame of the layout, so a shorter
    // stream would contradict it.
    if (entries.size() != layout.superFrames)
        throw std::logic_error("stream finished with super-frames missing");
    // RIFF chunks start at even positions: an odd FIND body takes a pad byte.
    // A length that does not end in the last super-frame would not be taken
    // for one (a read that failed early); then the stream records none.
    const std::size_t pad = static_cast<std::size_t>(findBytes & 1);
    // Zero-filled, so the pad byte is 0. After 17 FIND bytes the length chunk goes to tail + 1 and
    // 21 bytes are written; after 22 it goes to tail and 20 are written.
    std::uint8_t tail[1 + zolf::lengthChunkBytes] = {};
    tailBytes = pad;
    if (layout.endsInLastSuperFrame(length.frames)) {
        zolf::storeLengthChunk(tail + pad, length);
        tailBytes += zolf::lengthChunkBytes;
    }
    if (tailBytes != 0)
        sink.writeAt(positions.findStart + findBytes, tail, static_cast<std::size_t>(tailBytes));
    // The tags go last, where no part of the stream's layout is.
    const std::vector<std::uint8_t> list = zolf::encodeInfoList(tags);
    if (!list.empty()) {
        if (list.size() > zolf::maxInfoListBytes)
            throw EncodeError(EncodeError::Kind::badInput, "its tags take more than 64 KiB");
        // Checked again here because add leaves room for the pad byte and the length chunk, but
        // not for tags.
        if (positions.findStart + findBytes + tailBytes + list.size() > INT32_MAX)
            throw streamTooLong();
        sink.writeAt(positions.findStart + findBytes + tailBytes, list.data(), list.size());
        tailBytes += list.size();
    }

    std::vector<std::uint8_t> map(entries.size() * zolf::mapEntryBytes);
    for (std::size_t k = 0; k < entries.size(); ++k)
        zolf::storeU64(map.data() + zolf::mapEntryBytes * k, entries[k]);
    sink.writeAt(positions.mapStart, map.data(), map.size());
    // FIND's size leaves out the pad byte, which is counted in tailBytes.
    writeChunkHeader(positions.findStart - zolf::chunkHeaderBytes, zolf::findChunkId, findBytes);
    // Comes after the tags because getFileBytes needs the final tailBytes; the RIFF size does not
    // count its own 8-byte header.
    writeChunkHeader(0, zolf::riffChunkId, getFileBytes() - zolf::chunkHeaderBytes);
    sink.finish();
}

void ZolfWriter::writeChunkHeader(std::uint64_t position, std::uint32_t id, std::uint64_t size)
{
    std::uint8_t header[zolf::chunkHeaderBytes];
    zolf::storeChunkHeader(header, zolf::ChunkHeader{id, static_cast<std::uint32_t>(size)});
    sink.writeAt(position, header, sizeof header);
}

} // namespace ZOLFencoding
