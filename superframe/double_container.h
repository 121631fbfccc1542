#pragma once

#include <cstdint>
#include <memory>

#include "superframe/data_interfaces.h"

namespace ZOLFover {

// A buffer of doubles of fixed size, allocated uninitialised.
class DoubleContainer final : public ZOLFdecoding::IDoubleDataBuffer {
public:
    explicit DoubleContainer(std::uint32_t size);
    double* getData() override { return data.get(); }
    std::uint32_t getSize() const override { return size; }

private:
    std::unique_ptr<double[]> data;
    std::uint32_t size;
};

} // namespace ZOLFover
