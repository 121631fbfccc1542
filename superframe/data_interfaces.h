#pragma once

#include <cstdint>

// The views of the super-frame storage that the reconstruction side sees.
namespace ZOLFdecoding {

// A fixed-size array of samples.
class IDoubleDataBuffer {
public:
    virtual double* getData() = 0;
    virtual std::uint32_t getSize() const = 0;
    virtual ~IDoubleDataBuffer() = default;
};

// Arrays whose capacity is fixed by their owner and whose count in use is
// set by their writer; setCount stores any value, keeping it within the
// capacity is the writer's duty.
class IDoubleDataContainer {
public:
    virtual double* getData() = 0;
    virtual std::uint32_t getCount() const = 0;
    virtual void setCount(std::uint32_t count) = 0;
    virtual ~IDoubleDataContainer() = default;
};

class IUIntDataContainer {
public:
    virtual std::uint32_t* getData() = 0;
    virtual std::uint32_t getCount() const = 0;
    virtual void setCount(std::uint32_t count) = 0;
    virtual ~IUIntDataContainer() = default;
};

class IUCharDataContainer {
public:
    virtual std::uint8_t* getData() = 0;
    virtual std::uint32_t getCount() const = 0;
    virtual void setCount(std::uint32_t count) = 0;
    virtual ~IUCharDataContainer() = default;
};

// One channel's unpacked blocks for a whole super-frame, as five parallel
// arrays. Domain indexes and scales hold one entry per non-flat block only.
class IFractalDataContainer {
public:
    virtual IDoubleDataContainer* getOffsets() = 0;
    virtual IUCharDataContainer* getCodes() = 0;
    virtual IUCharDataContainer* getDomainIndexes() = 0;
    virtual IUCharDataContainer* getScales() = 0;
    virtual IUIntDataContainer* getLengths() = 0;
    virtual ~IFractalDataContainer() = default;
};

} // namespace ZOLFdecoding
