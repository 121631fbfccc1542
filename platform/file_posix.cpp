/*
 * Backs File with a POSIX descriptor: opening, reading, moving, measuring and handing over
 * ownership. A File holds either a descriptor or a ByteSource, and close() drops whichever is set
 * before another takes its place. Between calls the system's offset stands at the end of the block
 * read ahead, so descriptor, positions and block have to change together.
 */
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/file.h"

namespace platform {

// The source needs no exchange: a moved-from shared_ptr is empty, so other ends up closed at
// position 0.
File::File(File&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)),
      source(std::move(other.source)),
      sourcePosition(std::exchange(other.sourcePosition, 0)),
      currentPosition(std::exchange(other.currentPosition, 0)),
      ahead(std::exchange(other.ahead, ReadAhead{}))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        descriptor = std::exchange(other.descriptor, -1);
        source = std::move(other.source);
        sourcePosition = std::exchange(other.sourcePosition, 0);
        currentPosition = std::exchange(other.currentPosition, 0);
        ahead = std::exchange(other.ahead, ReadAhead{});
    }
    return *this;
}

// Opened without blocking so that a FIFO or device name cannot hang the
// caller; only regular files are accepted.
bool File::open(const std::filesystem::path& name)
{
    close();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    descriptor = fd;
    currentPosition = 0;
    ahead.clear(0);
    return true;
}

void File::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    source.reset();
    sourcePosition = 0;
    currentPosition = 0;
    ahead.clear(0);
}

// A system read can stop short of `count` without reaching the end, so it is
// repeated until the end, an error or the whole count.
File::SystemRead File::readFromSystem(std::uint8_t* destination, std::uint32_t count)
{
    SystemRead result;
    while (result.delivered < count) {
        const ssize_t got = ::read(descriptor, destination + result.delivered, count - result.delivered);
        // A signal that arrives before any byte was read is no failure, so the same range is asked
        // for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Bytes from earlier rounds still count: readBeyondReadAhead returns -1 only when
            // nothing at all was delivered.
            result.failed = true;
            break;
        }
        if (got == 0)
            break;
        result.delivered += static_cast<std::uint32_t>(got);
    }
    return result;
}

bool File::moveTo(std::int64_t target)
{
    return ::lseek(descriptor, static_cast<off_t>(target), SEEK_SET) == static_cast<off_t>(target);
}

std::uint32_t File::size() const
{
    if (source)
        return sourceSize();
    struct stat status {};
    if (!isOpen() || ::fstat(descriptor, &status) != 0)
        return 0;
    // A 5 GiB file reports 4294967295; a plain cast would keep the low 32 bits and report 1 GiB.
    if (status.st_size > static_cast<off_t>(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<std::uint32_t>(status.st_size);
}

} // namespace platform
