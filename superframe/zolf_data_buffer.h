#pragma once

#include <cstdint>
#include <memory>

#include "reconstruction/array_allocation.h"

namespace ZOLFover {

// The compressed bytes of the current super-frame. Its owner remembers the
// capacity it asked for and how many bytes a super-frame filled.
class ZOLFdataBuffer {
public:
    explicit ZOLFdataBuffer(std::uint32_t byteCount)
        : bytes(ZOLFdecoding::allocateArray<std::uint8_t>(byteCount))
    {
    }
    virtual ~ZOLFdataBuffer() = default;
    ZOLFdataBuffer(const ZOLFdataBuffer&) = delete;
    ZOLFdataBuffer& operator=(const ZOLFdataBuffer&) = delete;

    std::uint8_t* getBytes() { return bytes.get(); }

private:
    std::unique_ptr<std::uint8_t[]> bytes;
};

} // namespace ZOLFover
