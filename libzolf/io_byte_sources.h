#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/byte_source.h"
#include "zolf/zolf.h"

namespace zolfapi {

// A caller's zolf_io read by position. The decoder's worker threads share
// one source, so a seek and the read after it are made one step under a
// lock: the caller's callbacks are never called two at a time.
class CallbackByteSource final : public platform::ByteSource {
public:
    CallbackByteSource(const zolf_io& io, void* user);

    std::int64_t readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count) override;
    std::uint64_t size() override { return length; }

private:
    zolf_io io;
    void* user;
    std::uint64_t length; // 0 when the callbacks cannot tell
    std::mutex mutex;
};

// Bytes in the caller's memory, which must outlive the source.
class MemoryByteSource final : public platform::ByteSource {
public:
    MemoryByteSource(const void* bytes, std::size_t size)
        : bytes(static_cast<const std::uint8_t*>(bytes)), length(size)
    {
    }

    std::int64_t readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count) override;
    std::uint64_t size() override { return length; }

private:
    const std::uint8_t* bytes;
    std::uint64_t length;
};

// Whether an io has every callback the library calls.
inline bool isComplete(const zolf_io* io) { return io != nullptr && io->read != nullptr && io->seek != nullptr && io->size != nullptr; }

} // namespace zolfapi
