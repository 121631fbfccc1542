#pragma once

#include <cstddef>
#include <stdexcept>

namespace ZOLFdecoding {

// Every bounds-tested accessor of the decoder fails with the same message, so
// that a caller sees one kind of error whichever container it indexed.
[[noreturn]] inline void throwInvalidSubscript()
{
    throw std::out_of_range("invalid vector<T> subscript");
}

// Element `index` of a vector of owning pointers, tested against the number
// of pointers actually stored.
template <typename Vector>
auto& checkedElement(Vector& elements, std::size_t index)
{
    if (index >= elements.size())
        throwInvalidSubscript();
    return elements[index];
}

} // namespace ZOLFdecoding
