#include "gst/typefind_byte_source.h"

#include <algorithm>
#include <cstring>

namespace zolfgst {

TypeFindByteSource::TypeFindByteSource(GstTypeFind* typeFind)
    : find(typeFind), length(gst_type_find_get_length(typeFind))
{
}

// A peek gives all the bytes asked for or none. Near the end fewer are
// there: of a stream of known length the rest is peeked; of one of unknown
// length, ever smaller ranges, down to none.
std::int64_t TypeFindByteSource::readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count)
{
    if (length != 0) {
        if (position >= length)
            return 0;
        count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, length - position));
    }
    for (; count > 0; count /= 2) {
        const guint8* bytes = gst_type_find_peek(find, static_cast<gint64>(position), count);
        if (bytes != nullptr) {
            std::memcpy(destination, bytes, count);
            return count;
        }
        if (length != 0)
            return -1;
    }
    return 0;
}

} // namespace zolfgst
