/*
 * Writes a whole buffer to a descriptor, at its current position or at a given offset, by
 * repeating calls until nothing is left. Both functions return an empty string on success and the
 * reason otherwise; after a failure, part of the data may already be written.
 */
#include "descriptor_io.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "windows/windows_text.h"

namespace zolfcli {

namespace {

// The most one call of the C runtime or of WriteFile takes.
constexpr std::size_t mostPerCall = 1u << 30;

} // namespace

std::string writeAll(int descriptor, const void* data, std::size_t size, const char* noProgress)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // The cap keeps the count within the int that _write returns: 2.5 GiB goes out as 1, 1 and
        // 0.5 GiB.
        const auto count = static_cast<unsigned>(std::min(size - done, mostPerCall));
        const int written = ::_write(descriptor, bytes + done, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return std::strerror(errno);
        // Without this, a call that accepts nothing would repeat forever.
        if (written == 0)
            return noProgress;
        done += static_cast<std::size_t>(written);
    }
    return {};
}

std::string writeAllAt(int descriptor, const void* data, std::size_t size, std::uint64_t offset, const char* noProgress)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE)
        return std::strerror(EBADF);
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = offset + done;
        OVERLAPPED place{};
        // Offset 0x100000010 splits into a low half of 0x10 and a high half of 1.
        place.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min(size - done, mostPerCall));
        if (!::WriteFile(handle, bytes + done, count, &written, &place))
            return systemErrorText(::GetLastError());
        if (written == 0)
            return noProgress;
        done += written;
    }
    return {};
}

} // namespace zolfcli
