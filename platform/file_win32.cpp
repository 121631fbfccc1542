/*
 * Opens, reads, moves and sizes files through Win32 handles, and hands an open File from one
 * object to another. A File stands on a handle or on a shared source, and close() resets both
 * along with the positions and the block read ahead; opening by name and move assignment call it
 * first. The system's position may run ahead of currentPosition, because whole blocks are read.
 */
#include <windows.h>

#include <utility>

#include "platform/file.h"

namespace platform {

namespace {

HANDLE nativeHandle(void* handle) { return static_cast<HANDLE>(handle); }

} // namespace

// The block travels with the handle, whose system position belongs to it; the other File is left
// closed.
File::File(File&& other) noexcept
    : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)),
      source(std::move(other.source)),
      sourcePosition(std::exchange(other.sourcePosition, 0)),
      currentPosition(std::exchange(other.currentPosition, 0)),
      ahead(std::exchange(other.ahead, ReadAhead{}))
{
}

File& File::operator=(File&& other) noexcept
{
    // Without this check, close() would drop the very file about to be taken over.
    if (this != &other) {
        close();
        handle = std::exchange(other.handle, INVALID_HANDLE_VALUE);
        source = std::move(other.source);
        sourcePosition = std::exchange(other.sourcePosition, 0);
        currentPosition = std::exchange(other.currentPosition, 0);
        ahead = std::exchange(other.ahead, ReadAhead{});
    }
    return *this;
}

bool File::open(const std::filesystem::path& name)
{
    close();
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The old file is already closed by now, so a failed open leaves the File closed.
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle = h;
    currentPosition = 0;
    ahead.clear(0);
    return true;
}

void File::close()
{
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(nativeHandle(handle));
    handle = INVALID_HANDLE_VALUE;
    source.reset();
    sourcePosition = 0;
    currentPosition = 0;
    ahead.clear(0);
}

// Repeated until the end, an error or the whole count, as on POSIX. A call
// that fails may still report bytes it delivered; they are counted.
File::SystemRead File::readFromSystem(std::uint8_t* destination, std::uint32_t count)
{
    SystemRead result;
    while (result.delivered < count) {
        DWORD got = 0;
        const BOOL ok =
            ::ReadFile(nativeHandle(handle), destination + result.delivered, count - result.delivered, &got, nullptr);
        result.delivered += got;
        if (!ok) {
            result.failed = true;
            break;
        }
        // Success with no bytes is the end of the file; going on would loop forever.
        if (got == 0)
            break;
    }
    return result;
}

// The high word carries positions from 2^31 to 2^32 - 1.
bool File::moveTo(std::int64_t target)
{
    LONG high = static_cast<LONG>(target >> 32);
    ::SetLastError(NO_ERROR);
    // 0xFFFFFFFF is both the error value and the low word of position 2^32 - 1, so only the last
    // error, cleared beforehand, tells them apart.
    const DWORD low = ::SetFilePointer(nativeHandle(handle), static_cast<LONG>(target & 0xFFFFFFFF), &high,
                                       FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR);
}

std::uint32_t File::size() const
{
    if (source)
        return sourceSize();
    if (!isOpen())
        return 0;
    DWORD high = 0;
    ::SetLastError(NO_ERROR);
    const DWORD low = ::GetFileSize(nativeHandle(handle), &high);
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return 0;
    // Saturates: a file of exactly 2^32 bytes has a low word of 0 and would otherwise look empty.
    return high != 0 ? UINT32_MAX : low;
}

} // namespace platform
