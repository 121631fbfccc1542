#include "libzolf/io_byte_sources.h"

#include <algorithm>
#include <cstring>

namespace zolfapi {

namespace {

std::uint64_t sizeOf(const zolf_io& io, void* user)
{
    const std::int64_t size = io.size(user);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

} // namespace

CallbackByteSource::CallbackByteSource(const zolf_io& io, void* user) : io(io), user(user), length(sizeOf(io, user))
{
}

std::int64_t CallbackByteSource::readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count)
{
    if (position > static_cast<std::uint64_t>(INT64_MAX))
        return -1;
    std::lock_guard lock(mutex);
    if (io.seek(user, static_cast<std::int64_t>(position)) != 0)
        return -1;
    // A callback may deliver less than asked before the end: read on until
    // it says the end has come.
    std::uint32_t got = 0;
    while (got < count) {
        const std::int64_t n = io.read(user, destination + got, count - got);
        if (n < 0)
            return got == 0 ? -1 : got;
        if (n == 0)
            break;
        // A callback that claims more than it was asked for is not trusted
        // with the bytes past the request.
        got += static_cast<std::uint32_t>(std::min<std::int64_t>(n, count - got));
    }
    return got;
}

std::int64_t MemoryByteSource::readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count)
{
    if (position >= length)
        return 0;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, length - position));
    std::memcpy(destination, bytes + position, n);
    return n;
}

} // namespace zolfapi
