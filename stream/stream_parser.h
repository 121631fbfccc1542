#pragma once

#include <cstdint>

#include "platform/file.h"
#include "stream/stream_header.h"

// Reads an open file, positioned at its start, into a header whose `valid`
// is 1 exactly when the whole ZOLF layout was read; for such a stream it
// also holds the length its encoder recorded after FIND, if any. The file's
// position afterwards carries no meaning.
StreamHeader parseStreamHeader(platform::File& file);

// Whether a parsed header is a ZOLF stream that players decode: the whole
// layout was read and it carries a format.
inline bool isZolfStream(const StreamHeader& header) { return header.valid == 1 && header.formatTag != 0; }

// The first 12 bytes: true for "RIFF" <size> "WAVE".
bool readRiffHeader(platform::File& file, StreamHeader& header);

// The first 16 bytes of a `fmt ` chunk of `size` bytes; the rest is stepped
// over. False when the body ends before the 16 bytes.
bool readFormatChunk(platform::File& file, std::uint32_t id, std::uint32_t size, StreamHeader& header);

// The eight words of the "ZOLF" chunk, in order. False when the file ends
// before them.
bool readZolfChunk(platform::File& file, StreamHeader& header);

StreamHeader makePlainHeader(std::uint32_t riffId, std::uint32_t riffSize, std::uint32_t waveId,
                             std::uint32_t fmtId, std::uint32_t fmtSize, std::uint16_t formatTag,
                             std::uint16_t channels, std::uint32_t sampleRate, std::uint32_t byteRate,
                             std::uint16_t blockAlign, std::uint16_t bitsPerSample, std::uint32_t dataId,
                             std::uint32_t dataSize, std::uint32_t dataStart);
