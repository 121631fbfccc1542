#include "encoder/zolf_writer.h"

#include <stdexcept>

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
    dataStart = zolf::riffHeaderBytes + zolf::chunkHeaderBytes + zolf::fmtBodyBytes + zolf::chunkHeaderBytes;
    const std::uint64_t dataBytes = layout.paddedFrames() * layout.bytesPerSample();
    mapStart = dataStart + dataBytes + zolf::chunkHeaderBytes + zolf::zolfChunkSize + zolf::chunkHeaderBytes;
    findStart = mapStart + mapBytes(layout) + zolf::chunkHeaderBytes;
}

ZolfWriter::ZolfWriter(OutputSink& sink, const StreamLayout& layout) : sink(sink), layout(layout), positions(layout)
{
}

void ZolfWriter::begin(const std::vector<std::int32_t>& anchors)
{
    if (anchors.size() != layout.paddedFrames())
        throw std::logic_error("the data chunk does not hold the stream's padded frames");
    const std::uint32_t bytesPerSample = layout.bytesPerSample();
    dataBytes = anchors.size() * bytesPerSample;

    Bytes head;
    head.chunkHeader(zolf::riffChunkId, 0); // size rewritten by finish
    head.u32(zolf::waveFormId);
    head.chunkHeader(zolf::fmtChunkId, zolf::fmtBodyBytes);
    head.u16(zolf::pcmFormatTag);
    head.u16(1);
    head.u32(layout.sampleRate);
    head.u32(layout.sampleRate * bytesPerSample);
    head.u16(bytesPerSample);
    head.u16(layout.bitsPerSample);
    head.chunkHeader(zolf::dataChunkId, zolf::declaredDataSize(dataBytes));
    sink.write(head.data.data(), head.data.size());

    std::vector<std::uint8_t> samples(std::size_t{1} << 16);
    std::size_t filled = 0;
    for (std::int32_t anchor : anchors) {
        const auto bits = static_cast<std::uint32_t>(anchor);
        for (std::uint32_t i = 0; i < bytesPerSample; ++i)
            samples[filled++] = static_cast<std::uint8_t>(bits >> (8 * i));
        if (filled + 4 > samples.size()) {
            sink.write(samples.data(), filled);
            filled = 0;
        }
    }
    sink.write(samples.data(), filled);

    Bytes words;
    words.chunkHeader(zolf::zolfChunkId, zolf::zolfChunkSize);
    words.words(layout.zolfWords());
    words.chunkHeader(zolf::mapChunkId, mapBytes(layout));
    sink.write(words.data.data(), words.data.size());

    const std::vector<std::uint8_t> map(static_cast<std::size_t>(mapBytes(layout)), 0);
    sink.write(map.data(), map.size());

    Bytes find;
    find.chunkHeader(zolf::findChunkId, 0); // size rewritten by finish
    sink.write(find.data.data(), find.data.size());
    entries.reserve(static_cast<std::size_t>(layout.superFrames));
}

void ZolfWriter::add(const std::vector<std::uint8_t>& superFrame)
{
    entries.push_back(findBytes);
    sink.write(superFrame.data(), superFrame.size());
    findBytes += superFrame.size();
}

void ZolfWriter::finish(zolf::TrueLength length)
{
    if (entries.size() != layout.superFrames)
        throw std::logic_error("stream finished with super-frames missing");
    // RIFF chunks start at even positions: an odd FIND body takes a pad byte.
    std::uint8_t tail[1 + zolf::lengthChunkBytes] = {};
    const std::size_t pad = static_cast<std::size_t>(findBytes & 1);
    zolf::storeLengthChunk(tail + pad, length);
    sink.write(tail, pad + zolf::lengthChunkBytes);
    tailBytes = pad + zolf::lengthChunkBytes;

    std::vector<std::uint8_t> map(entries.size() * zolf::mapEntryBytes);
    for (std::size_t k = 0; k < entries.size(); ++k)
        zolf::storeU64(map.data() + zolf::mapEntryBytes * k, entries[k]);
    sink.writeAt(positions.mapStart, map.data(), map.size());
    rewriteChunkHeader(positions.findStart - zolf::chunkHeaderBytes, zolf::findChunkId, findBytes);
    rewriteChunkHeader(0, zolf::riffChunkId, getFileBytes() - zolf::chunkHeaderBytes);
    sink.finish();
}

void ZolfWriter::rewriteChunkHeader(std::uint64_t position, std::uint32_t id, std::uint64_t size)
{
    std::uint8_t header[zolf::chunkHeaderBytes];
    zolf::storeChunkHeader(header, zolf::ChunkHeader{id, static_cast<std::uint32_t>(size)});
    sink.writeAt(position, header, sizeof header);
}

} // namespace ZOLFencoding
