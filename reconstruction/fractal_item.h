#pragma once

#include <cstdint>

namespace ZOLFdecoding {

// One block of one frame of one channel: a constant run (flat) or its offset
// plus a scaled, prepared copy of a domain twice its length.
class IFractalItem {
public:
    virtual double getOffset() const = 0;
    virtual std::uint32_t getLength() const = 0;
    virtual bool isFlat() const = 0;
    virtual bool isReversed() const = 0;
    virtual std::uint32_t getDomainIndex() const = 0;
    virtual double getScale() const = 0;
    virtual std::uint32_t getPosition() const = 0;
    virtual ~IFractalItem() = default;
};

// The filler writes the fields directly; items are created once and
// overwritten for every super-frame.
class FractalItem final : public IFractalItem {
public:
    double getOffset() const override { return offset; }
    std::uint32_t getLength() const override { return length; }
    bool isFlat() const override { return flat != 0; }
    bool isReversed() const override { return reversed != 0; }
    std::uint32_t getDomainIndex() const override { return domainIndex; }
    double getScale() const override { return scale; }
    std::uint32_t getPosition() const override { return position; }

    double offset = 0.0;
    std::uint32_t length = 0;      // output samples
    std::uint8_t flat = 0;
    std::uint8_t reversed = 0;
    std::uint32_t domainIndex = 0; // 11 significant bits
    double scale = 0.0;            // k/255, possibly negated
    std::uint32_t position = 0;    // output samples from the frame start
};

} // namespace ZOLFdecoding
