#include "stream/stream_parser.h"

#include "format/little_endian.h"
#include "stream/true_length.h"

namespace {

using platform::File;
using platform::SeekOrigin;

// A value is read whole or not at all: a read cut short by the end of the
// file leaves nothing half-defined behind.
bool readU32(File& file, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (file.read(bytes, 4) != 4)
        return false;
    value = zolf::loadU32(bytes);
    return true;
}

bool readU16(File& file, std::uint16_t& value)
{
    std::uint8_t bytes[2];
    if (file.read(bytes, 2) != 2)
        return false;
    value = zolf::loadU16(bytes);
    return true;
}

// Sizes are moved by as signed 32-bit distances, as the format has always
// been walked: a size with the top bit set moves backwards.
bool moveForward(File& file, std::uint32_t distance)
{
    return file.seek(static_cast<std::int32_t>(distance), SeekOrigin::current);
}

bool moveTo(File& file, std::uint32_t position)
{
    return file.seek(static_cast<std::int32_t>(position), SeekOrigin::begin);
}

// The id is kept even when the file ends inside the size.
bool readChunkHeader(File& file, std::uint32_t& id, std::uint32_t& size)
{
    return readU32(file, id) && readU32(file, size);
}

// The walk before `data` uses a header only whole, so it takes both words in
// one read: a file of headers is walked by little else.
bool readWholeChunkHeader(File& file, std::uint32_t& id, std::uint32_t& size)
{
    std::uint8_t bytes[8];
    if (file.read(bytes, 8) != 8)
        return false;
    id = zolf::loadU32(bytes);
    size = zolf::loadU32(bytes + 4);
    return true;
}

// After the `data` header: the ZOLF chunk, then MAP, then FIND, each right
// behind the one before.
bool readZolfLayout(File& file, StreamHeader& header)
{
    // The ZOLF header starts one byte before the declared end of data.
    if (!moveTo(file, zolf::zolfHeaderStart(header.dataStart, header.dataSize)))
        return false;
    if (!readChunkHeader(file, header.zolfId, header.zolfSize))
        return false;
    if (header.zolfId != zolf::zolfChunkId || header.zolfSize != zolf::zolfChunkSize)
        return false;
    if (!readZolfChunk(file, header))
        return false;

    if (!readChunkHeader(file, header.mapId, header.mapSize) || header.mapId != zolf::mapChunkId)
        return false;
    header.mapStart = file.position();
    if (!moveForward(file, header.mapSize))
        return false;

    if (!readChunkHeader(file, header.findId, header.findSize) || header.findId != zolf::findChunkId)
        return false;
    header.findStart = file.position();
    return true;
}

} // namespace

bool readRiffHeader(File& file, StreamHeader& header)
{
    const bool complete = readU32(file, header.riffId) && readU32(file, header.riffSize) &&
                          readU32(file, header.waveId);
    return complete && header.riffId == zolf::riffChunkId && header.waveId == zolf::waveFormId;
}

bool readFormatChunk(File& file, std::uint32_t id, std::uint32_t size, StreamHeader& header)
{
    header.fmtId = id;
    header.fmtSize = zolf::fmtBodyBytes;
    header.formatTag = 0xFFFF;
    const bool complete = readU16(file, header.formatTag) && readU16(file, header.channels) &&
                          readU32(file, header.sampleRate) && readU32(file, header.byteRate) &&
                          readU16(file, header.blockAlign) && readU16(file, header.bitsPerSample);
    return complete && moveForward(file, size - zolf::fmtBodyBytes);
}

bool readZolfChunk(File& file, StreamHeader& header)
{
    for (std::uint32_t& word : header.zolfWords) {
        if (!readU32(file, word))
            return false;
    }
    return true;
}

StreamHeader makePlainHeader(std::uint32_t riffId, std::uint32_t riffSize, std::uint32_t waveId,
                             std::uint32_t fmtId, std::uint32_t fmtSize, std::uint16_t formatTag,
                             std::uint16_t channels, std::uint32_t sampleRate, std::uint32_t byteRate,
                             std::uint16_t blockAlign, std::uint16_t bitsPerSample, std::uint32_t dataId,
                             std::uint32_t dataSize, std::uint32_t dataStart)
{
    StreamHeader header;
    header.riffId = riffId;
    header.riffSize = riffSize;
    header.waveId = waveId;
    header.fmtId = fmtId;
    header.fmtSize = fmtSize;
    header.formatTag = formatTag;
    header.channels = channels;
    header.sampleRate = sampleRate;
    header.byteRate = byteRate;
    header.blockAlign = blockAlign;
    header.bitsPerSample = bitsPerSample;
    header.dataId = dataId;
    header.dataSize = dataSize;
    header.dataStart = dataStart;
    return header;
}

// Chunks before `data` other than `fmt ` are stepped over one byte short of
// their size; the walk must move forward at every header, or a size that
// points back would make it read the same headers forever.
StreamHeader parseStreamHeader(File& file)
{
    StreamHeader header;
    if (!readRiffHeader(file, header))
        return header;

    bool haveFormat = false;
    std::int64_t previousHeaderAt = -1;
    for (;;) {
        const std::uint32_t headerAt = file.position();
        if (static_cast<std::int64_t>(headerAt) <= previousHeaderAt)
            return header;
        previousHeaderAt = headerAt;

        std::uint32_t id = 0;
        std::uint32_t size = 0;
        if (!readWholeChunkHeader(file, id, size))
            return header;
        if (id == zolf::dataChunkId) {
            header.dataId = id;
            header.dataSize = size;
            break;
        }
        if (id == zolf::fmtChunkId) {
            const bool complete = readFormatChunk(file, id, size, header);
            if (header.formatTag != zolf::pcmFormatTag || !complete)
                return header;
            haveFormat = true;
            continue;
        }
        if (!moveForward(file, size - 1))
            return header;
    }

    // Without a `fmt ` chunk the samples have no defined format.
    if (!haveFormat)
        return header;

    header.dataStart = file.position();
    if (!moveForward(file, header.dataSize))
        return header;

    // A data chunk that reaches the end of the file is a plain WAVE file.
    if (header.dataStart + header.dataSize >= file.size()) {
        StreamHeader plain = makePlainHeader(header.riffId, header.riffSize, header.waveId, header.fmtId,
                                             header.fmtSize, header.formatTag, header.channels,
                                             header.sampleRate, header.byteRate, header.blockAlign,
                                             header.bitsPerSample, header.dataId, header.dataSize,
                                             header.dataStart);
        moveTo(file, header.dataStart);
        return plain;
    }

    if (readZolfLayout(file, header)) {
        header.valid = 1;
        zolf::readTrueLength(file, header);
    }
    return header;
}
