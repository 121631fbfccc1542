#pragma once

#include <cstdint>
#include <memory>
#include <new>

namespace ZOLFdecoding {

// Uninitialised array of `count` elements. A byte size that does not fit in
// 32 bits fails as an allocation failure instead of wrapping to a small
// block, on 64-bit builds as on 32-bit ones.
template <typename T>
std::unique_ptr<T[]> allocateArray(std::uint32_t count)
{
    if (static_cast<std::uint64_t>(count) * sizeof(T) > UINT32_MAX)
        throw std::bad_alloc();
    return std::unique_ptr<T[]>(new T[count]);
}

} // namespace ZOLFdecoding
