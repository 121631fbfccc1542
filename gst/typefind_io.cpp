#include "typefind_io.h"

#include <algorithm>
#include <cstring>

namespace zolfgst {

namespace {

bool canPeekAt(GstTypeFind* find, std::uint64_t position)
{
    return gst_type_find_peek(find, static_cast<gint64>(position), 1) != nullptr;
}

// Where the bytes on offer end, when GStreamer does not say: the probe
// needs the length to tell a ZOLF stream from a plain WAVE file. Found by
// peeking single bytes, doubling and then halving the distance.
std::uint64_t lengthOnOffer(GstTypeFind* find)
{
    if (!canPeekAt(find, 0))
        return 0;
    std::uint64_t inside = 0;
    std::uint64_t outside = 1;
    while (outside <= UINT32_MAX && canPeekAt(find, outside)) {
        inside = outside;
        outside *= 2;
    }
    while (outside - inside > 1) {
        const std::uint64_t middle = inside + (outside - inside) / 2;
        (canPeekAt(find, middle) ? inside : outside) = middle;
    }
    return inside + 1;
}

} // namespace

TypeFindReader::TypeFindReader(GstTypeFind* typeFind) : find(typeFind), length(gst_type_find_get_length(typeFind))
{
    if (length == 0)
        length = lengthOnOffer(typeFind);
}

// A peek gives all the bytes asked for or none, so near the end only the
// rest is asked for.
std::int64_t TypeFindReader::read(std::uint8_t* destination, std::int64_t count) noexcept
{
    if (position >= length)
        return 0;
    const auto size = static_cast<guint>(std::min<std::uint64_t>({static_cast<std::uint64_t>(count),
                                                                  length - position, G_MAXUINT}));
    const guint8* bytes = gst_type_find_peek(find, static_cast<gint64>(position), size);
    if (bytes == nullptr)
        return -1;
    std::memcpy(destination, bytes, size);
    position += size;
    return size;
}

} // namespace zolfgst
