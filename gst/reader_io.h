#pragma once

#include <cstdint>

#include "zolf/zolf.h"

namespace zolfgst {

// The zolf_io of a Reader that reads by position, with `user` a Reader*:
// read(destination, count) returns the bytes read, 0 at the end, < 0 on
// an error, from the position moveTo(offset) set; size() is 0 when the
// length is unknown. None of them may throw: they are called from C.
template <typename Reader>
inline const zolf_io readerIo = {
    [](void* user, void* buffer, std::int64_t bytes) noexcept -> std::int64_t {
        return bytes <= 0 ? 0 : static_cast<Reader*>(user)->read(static_cast<std::uint8_t*>(buffer), bytes);
    },
    [](void* user, std::int64_t offset) noexcept -> int {
        if (offset < 0)
            return -1;
        static_cast<Reader*>(user)->moveTo(static_cast<std::uint64_t>(offset));
        return 0;
    },
    [](void* user) noexcept -> std::int64_t {
        const std::uint64_t length = static_cast<Reader*>(user)->size();
        return length == 0 ? -1 : static_cast<std::int64_t>(length);
    },
};

} // namespace zolfgst
