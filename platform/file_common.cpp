#include <algorithm>
#include <utility>

#include "platform/file.h"

namespace platform {

// Positions live in 32 bits: a move that leaves that range fails like a move
// before the start of the file.
bool File::moveBeyondReadAhead(std::int64_t target)
{
    if (target < 0 || target > std::int64_t{UINT32_MAX} || !moveBackendTo(target))
        return false;
    ahead.clear(target);
    currentPosition = target;
    return true;
}

std::int32_t File::readBeyondReadAhead(void* destination, std::uint32_t count)
{
    if (!isOpen())
        return -1;
    count = std::min<std::uint32_t>(count, INT32_MAX);
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t delivered = takeReadAhead(out, count);
    if (delivered == count)
        return static_cast<std::int32_t>(delivered);

    // The block is used up, so the system stands at the position.
    const std::uint32_t rest = count - delivered;
    const SystemRead got =
        rest >= ReadAhead::capacity ? readThrough(out + delivered, rest) : readAheadAndTake(out + delivered, rest);
    delivered += got.delivered;
    // Whatever the failed call did to the system's position, it is put back
    // where the bytes delivered say.
    if (got.failed)
        moveBackendTo(ahead.end());
    if (got.failed && delivered == 0)
        return -1;
    return static_cast<std::int32_t>(delivered);
}

std::uint32_t File::takeReadAhead(std::uint8_t* destination, std::uint32_t count)
{
    const std::uint32_t taken = ahead.copy(currentPosition, destination, count);
    currentPosition += taken;
    return taken;
}

File::SystemRead File::readThrough(std::uint8_t* destination, std::uint32_t count)
{
    const SystemRead got = readFromBackend(destination, count);
    currentPosition += got.delivered;
    ahead.clear(currentPosition);
    return got;
}

File::SystemRead File::readAheadAndTake(std::uint8_t* destination, std::uint32_t count)
{
    const SystemRead got = readFromBackend(ahead.storage(), ReadAhead::capacity);
    ahead.filled(currentPosition, got.delivered);
    return {takeReadAhead(destination, count), got.failed};
}

bool File::open(std::shared_ptr<ByteSource> bytes)
{
    close();
    if (!bytes)
        return false;
    source = std::move(bytes);
    return true;
}

File::SystemRead File::readFromBackend(std::uint8_t* destination, std::uint32_t count)
{
    return source ? readFromSource(destination, count) : readFromSystem(destination, count);
}

bool File::moveBackendTo(std::int64_t target)
{
    if (!source)
        return moveTo(target);
    sourcePosition = target;
    return true;
}

// Repeated until the end, a failure or the whole count, as a system read is.
File::SystemRead File::readFromSource(std::uint8_t* destination, std::uint32_t count)
{
    SystemRead result;
    while (result.delivered < count) {
        const std::int64_t got = source->readAt(static_cast<std::uint64_t>(sourcePosition),
                                                destination + result.delivered, count - result.delivered);
        if (got < 0 || got > std::int64_t{count - result.delivered}) {
            result.failed = true;
            break;
        }
        if (got == 0)
            break;
        result.delivered += static_cast<std::uint32_t>(got);
        sourcePosition += got;
    }
    return result;
}

std::uint32_t File::sourceSize() const
{
    const std::uint64_t bytes = source->size();
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(bytes);
}

} // namespace platform
