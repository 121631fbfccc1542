#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace zolfgst {

// The bytes a typefinder is offered, read by position through
// gst_type_find_peek (for a file, any range of it), for the probe's
// zolf_io (gst/reader_io.h).
class TypeFindReader final {
public:
    explicit TypeFindReader(GstTypeFind* typeFind);

    // As gst/reader_io.h reads it.
    std::int64_t read(std::uint8_t* destination, std::int64_t count) noexcept;
    void moveTo(std::uint64_t offset) noexcept { position = offset; }
    std::uint64_t size() const noexcept { return length; }

private:
    GstTypeFind* find;
    std::uint64_t length; // 0 when nothing is on offer
    std::uint64_t position = 0;
};

} // namespace zolfgst
