#pragma once

#include <cstdint>

namespace platform {

// Bytes read by position from somewhere other than the file system: a
// player's own reader of a stream, or bytes in memory. A File opened on a
// source reads through it exactly as it reads a file (platform/file.h).
// Called from the thread that uses the File; a source that can fail reports
// it through its results, never by an exception.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Copies at most `count` bytes from `position` on into `destination`;
    // returns how many, fewer only at the end, 0 at or past the end, and -1
    // when it fails before delivering any.
    virtual std::int64_t readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count) = 0;

    // Bytes in the whole source; 0 when it cannot tell.
    virtual std::uint64_t size() = 0;
};

} // namespace platform
