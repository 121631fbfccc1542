#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/byte_source.h"
#include "stream/ireader.h"
#include "stream/stream_header.h"

// The five operations through which a player drives a decoder.
using OpenDecoderOperation = int (*)(const std::filesystem::path& fileName, int upsampleFactor,
                                     int bitsPerSample, int outputBits, IReader** handle);
using GetLengthMsOperation = int (*)(IReader* handle, int outputRate);
using ReadDecoderOperation = int (*)(void* destination, int byteCount, IReader* handle);
using SeekDecoderOperation = std::int64_t (*)(std::int64_t samplePosition, IReader* handle);
using CloseDecoderOperation = void (*)(IReader* handle);

// What a player keeps about the current file.
struct StreamDescription {
    IReader* handle = nullptr;
    std::int32_t isZolf = 0;
    std::int32_t formatTag = 0;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t byteRate = 0;
    std::int32_t blockAlign = 0;
    std::int32_t bitsPerSample = 0;
    zolf::ZolfWords zolfWords{};
    OpenDecoderOperation openDecoder = nullptr;
    GetLengthMsOperation getLengthMs = nullptr;
    ReadDecoderOperation readDecoder = nullptr;
    SeekDecoderOperation seekDecoder = nullptr;
    CloseDecoderOperation closeDecoder = nullptr;
};

// Never fails: a file that cannot be opened or is not a complete ZOLF
// stream gives isZolf 0. The operation slots are always filled.
StreamDescription probeStream(const std::filesystem::path& fileName) noexcept;
// The same for a stream read through `source`, from its start.
StreamDescription probeStream(std::shared_ptr<platform::ByteSource> source) noexcept;
