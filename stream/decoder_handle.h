#pragma once

#include <cstdint>
#include <filesystem>

#include "stream/ireader.h"

// The handle operations through which a player drives a decoder. None of
// them lets an exception out. Positions are output samples per channel, in
// 64 bits; byte counts of one read stay an int, as one super-frame is.

// Leaves a usable handle in *handle, or leaves *handle as it was when the
// file cannot be read, is not a complete ZOLF stream, has a sample width
// other than 8, 16 or 32 bits, or describes a geometry that cannot be
// decoded safely. Always returns 0.
int openDecoder(const std::filesystem::path& fileName, int upsampleFactor, int bitsPerSample,
                int outputBits, IReader** handle) noexcept;

// Length in milliseconds at `outputRate`, at most INT32_MAX; 0 for a null
// handle or a rate that is not positive.
int getLengthMs(IReader* handle, int outputRate) noexcept;

// Bytes copied, or -1 at the end of the stream, on a malformed super-frame,
// and on any failure inside the decoder.
int readDecoder(void* destination, int byteCount, IReader* handle) noexcept;

// The start of the super-frame holding `samplePosition`, which the next
// read decodes; 0 for a null handle.
std::int64_t seekDecoder(std::int64_t samplePosition, IReader* handle) noexcept;

void closeDecoder(IReader* handle) noexcept;
