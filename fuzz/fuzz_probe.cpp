// The container walk and the probe over arbitrary bytes. Besides memory
// safety it holds the walk to what a valid header promises: the ZOLF, MAP
// and FIND headers where the placement rules put them, and the same answer
// from the probe and from a second parse.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "platform/file.h"
#include "stream/stream_description.h"
#include "stream/stream_parser.h"

namespace {

void check(bool condition, const char* what)
{
    if (!condition)
        zolffuzz::fail("stream probe", what);
}

StreamHeader parse(const std::filesystem::path& path)
{
    platform::File file(path);
    check(file.isOpen(), "the input file cannot be opened");
    return parseStreamHeader(file);
}

bool sameHeader(const StreamHeader& a, const StreamHeader& b)
{
    return a.riffId == b.riffId && a.riffSize == b.riffSize && a.waveId == b.waveId && a.fmtId == b.fmtId &&
           a.fmtSize == b.fmtSize && a.formatTag == b.formatTag && a.channels == b.channels &&
           a.sampleRate == b.sampleRate && a.byteRate == b.byteRate && a.blockAlign == b.blockAlign &&
           a.bitsPerSample == b.bitsPerSample && a.dataId == b.dataId && a.dataSize == b.dataSize &&
           a.zolfId == b.zolfId && a.zolfSize == b.zolfSize && a.zolfWords == b.zolfWords && a.mapId == b.mapId &&
           a.mapSize == b.mapSize && a.findId == b.findId && a.findSize == b.findSize && a.valid == b.valid &&
           a.dataStart == b.dataStart && a.mapStart == b.mapStart && a.findStart == b.findStart;
}

void checkValidLayout(const StreamHeader& h, std::size_t fileSize)
{
    check(h.riffId == zolf::riffChunkId && h.waveId == zolf::waveFormId, "valid without RIFF/WAVE");
    check(h.formatTag == zolf::pcmFormatTag && h.fmtSize == 16, "valid without a PCM fmt chunk");
    check(h.dataId == zolf::dataChunkId, "valid without a data chunk");
    check(h.zolfId == zolf::zolfChunkId && h.zolfSize == zolf::zolfChunkSize, "valid without a ZOLF header");
    check(h.mapId == zolf::mapChunkId && h.findId == zolf::findChunkId, "valid without MAP and FIND headers");
    // The data chunk ends before the end of the file (32-bit sum, as walked).
    check(std::uint32_t(h.dataStart + h.dataSize) < fileSize, "valid although the data chunk reaches the end");
    check(h.dataStart >= 20 && h.dataStart <= fileSize, "data body outside the file");
    // ZOLF header one byte before the declared end of data, MAP body after
    // its eight words, FIND header right behind the MAP body.
    check(h.mapStart == std::uint32_t(h.dataStart + h.dataSize - 1 + 48), "MAP body not behind the ZOLF words");
    const std::int64_t findHeader = std::int64_t{h.mapStart} + static_cast<std::int32_t>(h.mapSize);
    check(findHeader >= 0 && std::int64_t{h.findStart} == findHeader + 8, "FIND body not behind the MAP body");
    check(h.findStart <= fileSize, "FIND header read beyond the end of the file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zolffuzz::InputFile& input = zolffuzz::inputFile();
    input.write(data, size);

    const StreamHeader header = parse(input.path());
    check(header.valid == 0 || header.valid == 1, "valid is neither 0 nor 1");
    check(sameHeader(header, parse(input.path())), "two parses of the same bytes differ");
    if (header.valid == 1)
        checkValidLayout(header, size);

    const StreamDescription d = probeStream(input.path());
    check(d.handle == nullptr, "the probe left a handle");
    check(d.isZolf == header.valid, "the probe and the parse disagree on isZolf");
    if (header.valid == 1) {
        check(d.formatTag == header.formatTag && d.channels == header.channels &&
                  d.sampleRate == static_cast<std::int32_t>(header.sampleRate) &&
                  d.byteRate == static_cast<std::int32_t>(header.byteRate) && d.blockAlign == header.blockAlign &&
                  d.bitsPerSample == header.bitsPerSample && d.zolfWords == header.zolfWords,
              "the probe's fields differ from the parse");
    }
    return 0;
}
