#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/byte_source.h"
#include "platform/read_ahead.h"

namespace platform {

enum class SeekOrigin { begin, current };

// A file open for reading by position, with the properties the container
// parser and the reader rely on on every system:
// - a read reports how many bytes it delivered, none at the end of the file
//   (and -1 when the system reports an error before delivering any); the
//   position moves past every byte delivered, also when the system fails
//   after some of them;
// - a move before the start of the file fails; a move past the end succeeds
//   and the next read delivers nothing;
// - positions and the size are 32-bit (a larger file reports 0xFFFFFFFF).
// Reads are served from a block of ReadAhead::capacity bytes read ahead, and
// a move inside that block makes no system call, so walking a file in small
// steps costs memory speed; what a read needs beyond the block, when it is a
// block or more, goes from the system straight to the caller's memory. Bytes
// another handle changes are seen once a read or a move leaves the block
// they were read ahead into.
// The file is opened sharing read and write access with other handles and
// only if it exists. A File can also be opened on a ByteSource, which then
// stands in for the system's calls: the reads, moves and size above are the
// same, served through the source.
class File {
public:
    File() = default;
    explicit File(const std::filesystem::path& name) { open(name); }
    ~File() { close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool open(const std::filesystem::path& name);
    // False for a null source.
    bool open(std::shared_ptr<ByteSource> bytes);
    void close();
#ifdef _WIN32
    bool isOpen() const
    {
        return handle != reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)) || source != nullptr;
    }
#else
    bool isOpen() const { return descriptor >= 0 || source != nullptr; }
#endif

    // The common cases, a read the block read ahead holds and a move inside
    // it, are inline: a walk through headers makes millions of them.
    std::int32_t read(void* destination, std::uint32_t count)
    {
        if (count == 0 || count >= ReadAhead::capacity || !ahead.holds(currentPosition, count))
            return readBeyondReadAhead(destination, count);
        std::memcpy(destination, ahead.at(currentPosition), count);
        currentPosition += count;
        return static_cast<std::int32_t>(count);
    }

    bool seek(std::int64_t distance, SeekOrigin origin)
    {
        if (!isOpen() || distance < -maximumMove || distance > maximumMove)
            return false;
        const std::int64_t target = (origin == SeekOrigin::begin ? 0 : currentPosition) + distance;
        if (target > std::int64_t{UINT32_MAX} || !ahead.covers(target))
            return moveBeyondReadAhead(target);
        currentPosition = target;
        return true;
    }

    std::uint32_t position() const { return static_cast<std::uint32_t>(currentPosition); }
    std::uint32_t size() const;

private:
    // What the system delivered, and whether it reported an error on the way.
    struct SystemRead {
        std::uint32_t delivered = 0;
        bool failed = false;
    };

    // Larger than any distance between two 32-bit positions, small enough
    // that adding it to a position cannot overflow.
    static constexpr std::int64_t maximumMove = std::int64_t{1} << 40;

    std::int32_t readBeyondReadAhead(void* destination, std::uint32_t count);
    bool moveBeyondReadAhead(std::int64_t target);

    // The system calls, one backend per system, or the source's.
    SystemRead readFromBackend(std::uint8_t* destination, std::uint32_t count);
    bool moveBackendTo(std::int64_t target);
    SystemRead readFromSystem(std::uint8_t* destination, std::uint32_t count);
    bool moveTo(std::int64_t target);
    SystemRead readFromSource(std::uint8_t* destination, std::uint32_t count);
    std::uint32_t sourceSize() const;

    // Each moves the position past the bytes it delivers to `destination`.
    std::uint32_t takeReadAhead(std::uint8_t* destination, std::uint32_t count);
    SystemRead readThrough(std::uint8_t* destination, std::uint32_t count);
    SystemRead readAheadAndTake(std::uint8_t* destination, std::uint32_t count);

#ifdef _WIN32
    void* handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
    int descriptor = -1;
#endif
    // Set instead of the system's file when opened on a source; the
    // source's own position is where the system's would stand.
    std::shared_ptr<ByteSource> source;
    std::int64_t sourcePosition = 0;
    std::int64_t currentPosition = 0;
    // The position always lies inside the block or at its end.
    ReadAhead ahead;
};

} // namespace platform
