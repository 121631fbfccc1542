#include "encoder/zolf_writer.h"

#include <algorithm>
#include <stdexcept>

#include "stream/little_endian.h"
#include "stream/stream_header.h"

namespace ZOLFencoding {

namespace {

class Bytes {
public:
    void u16(std::uint32_t v)
    {
        data.push_back(static_cast<std::uint8_t>(v));
        data.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void id(std::uint32_t chunk) { u32(chunk); }
    std::vector<std::uint8_t> data;
};

} // namespace

ZolfWriter::ZolfWriter(OutputSink& sink, const StreamLayout& layout) : sink(sink), layout(layout) {}

void ZolfWriter::begin(const std::vector<std::int32_t>& anchors)
{
    const std::uint32_t bytesPerSample = layout.bytesPerSample();
    dataBytes = anchors.size() * bytesPerSample;

    Bytes head;
    head.id(zolf::riffChunkId);
    head.u32(0); // patched by finish
    head.id(zolf::waveFormId);
    head.id(zolf::fmtChunkId);
    head.u32(16);
    head.u16(zolf::pcmFormatTag);
    head.u16(1);
    head.u32(layout.sampleRate);
    head.u32(layout.sampleRate * bytesPerSample);
    head.u16(bytesPerSample);
    head.u16(layout.bitsPerSample);
    head.id(zolf::dataChunkId);
    head.u32(static_cast<std::uint32_t>(dataBytes + 1));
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
    words.id(zolf::zolfChunkId);
    words.u32(zolf::zolfChunkSize);
    const std::uint32_t content = static_cast<std::uint32_t>(std::min<std::uint64_t>(layout.contentFrames, UINT32_MAX));
    for (std::uint32_t word : {0u, layout.framesPerSuperFrame, layout.samplesPerFrame, 0u,
                               layout.domainPositionDivisor, layout.channelCount, layout.mixingMode, content})
        words.u32(word);
    words.id(zolf::mapChunkId);
    words.u32(static_cast<std::uint32_t>(8 * layout.superFrames));
    sink.write(words.data.data(), words.data.size());

    mapStart = head.data.size() + dataBytes + words.data.size();
    const std::vector<std::uint8_t> map(static_cast<std::size_t>(8 * layout.superFrames), 0);
    sink.write(map.data(), map.size());

    Bytes find;
    find.id(zolf::findChunkId);
    find.u32(0); // patched by finish
    sink.write(find.data.data(), find.data.size());
    findStart = mapStart + map.size() + 8;
    entries.reserve(static_cast<std::size_t>(layout.superFrames));
}

void ZolfWriter::add(const std::vector<std::uint8_t>& superFrame)
{
    entries.push_back(findBytes);
    sink.write(superFrame.data(), superFrame.size());
    findBytes += superFrame.size();
}

void ZolfWriter::finish()
{
    if (entries.size() != layout.superFrames)
        throw std::logic_error("stream finished with super-frames missing");
    std::vector<std::uint8_t> map(entries.size() * 8);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        zolf::storeU32(map.data() + 8 * k, static_cast<std::uint32_t>(entries[k]));
        zolf::storeU32(map.data() + 8 * k + 4, static_cast<std::uint32_t>(entries[k] >> 32));
    }
    sink.writeAt(mapStart, map.data(), map.size());
    std::uint8_t size[4];
    zolf::storeU32(size, static_cast<std::uint32_t>(findBytes));
    sink.writeAt(findStart - 4, size, 4);
    zolf::storeU32(size, static_cast<std::uint32_t>(getFileBytes() - 8));
    sink.writeAt(4, size, 4);
    sink.finish();
}

} // namespace ZOLFencoding
