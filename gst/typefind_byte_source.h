#pragma once

#include <gst/gst.h>

#include <cstdint>

#include "platform/byte_source.h"

namespace zolfgst {

// The bytes a typefinder is offered, read by position through
// gst_type_find_peek: for a file, any range of it.
class TypeFindByteSource final : public platform::ByteSource {
public:
    explicit TypeFindByteSource(GstTypeFind* typeFind);

    std::int64_t readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count) override;
    std::uint64_t size() override { return length; }

private:
    GstTypeFind* find;
    std::uint64_t length; // 0 when nothing is on offer
};

} // namespace zolfgst
