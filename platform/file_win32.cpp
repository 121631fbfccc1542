#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/file.h"

namespace platform {

namespace {

HANDLE nativeHandle(void* handle) { return static_cast<HANDLE>(handle); }

} // namespace

File::File(File&& other) noexcept
    : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)),
      currentPosition(std::exchange(other.currentPosition, 0))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        handle = std::exchange(other.handle, INVALID_HANDLE_VALUE);
        currentPosition = std::exchange(other.currentPosition, 0);
    }
    return *this;
}

bool File::open(const std::filesystem::path& name)
{
    close();
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle = h;
    currentPosition = 0;
    return true;
}

void File::close()
{
    if (isOpen())
        ::CloseHandle(nativeHandle(handle));
    handle = INVALID_HANDLE_VALUE;
    currentPosition = 0;
}

bool File::isOpen() const { return nativeHandle(handle) != INVALID_HANDLE_VALUE; }

std::int32_t File::read(void* destination, std::uint32_t count)
{
    if (!isOpen())
        return -1;
    count = std::min<std::uint32_t>(count, INT32_MAX);
    DWORD delivered = 0;
    if (!::ReadFile(nativeHandle(handle), destination, count, &delivered, nullptr))
        return -1;
    currentPosition += delivered;
    return static_cast<std::int32_t>(delivered);
}

// The high word carries positions from 2^31 to 2^32 - 1.
bool File::moveTo(std::int64_t target)
{
    LONG high = static_cast<LONG>(target >> 32);
    ::SetLastError(NO_ERROR);
    const DWORD low = ::SetFilePointer(nativeHandle(handle), static_cast<LONG>(target & 0xFFFFFFFF), &high,
                                       FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR);
}

std::uint32_t File::size() const
{
    if (!isOpen())
        return 0;
    DWORD high = 0;
    ::SetLastError(NO_ERROR);
    const DWORD low = ::GetFileSize(nativeHandle(handle), &high);
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return 0;
    return high != 0 ? UINT32_MAX : low;
}

} // namespace platform
