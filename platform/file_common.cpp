#include "platform/file.h"

namespace platform {

// Positions live in 32 bits: a move that leaves that range fails like a move
// before the start of the file.
bool File::seek(std::int64_t distance, SeekOrigin origin)
{
    if (!isOpen())
        return false;
    const std::int64_t base = origin == SeekOrigin::begin ? 0 : currentPosition;
    const std::int64_t target = base + distance;
    if (target < 0 || target > std::int64_t{UINT32_MAX})
        return false;
    if (!moveTo(target))
        return false;
    currentPosition = target;
    return true;
}

} // namespace platform
