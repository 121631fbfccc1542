/*
 * Allocates the fixed array of doubles and records its length beside it.
 */
#include "superframe/double_container.h"

#include "reconstruction/array_allocation.h"

namespace ZOLFover {

DoubleContainer::DoubleContainer(std::uint32_t size)
    : data(ZOLFdecoding::allocateArray<double>(size)), size(size)
{
}

} // namespace ZOLFover
