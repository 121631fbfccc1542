/*
 * Holds the output samples as one separate array per channel, not interleaved. The decoding side
 * writes through the interface, channel by channel, and the sizes are fixed at construction. The
 * object owns the arrays, so a channel pointer must not outlive it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "superframe/double_container.h"

namespace ZOLFover {

// The reconstructed channels of one super-frame at the output rate.
class IRawDataBuffer {
public:
    virtual ZOLFdecoding::IDoubleDataBuffer* getChannel(std::uint32_t channel) = 0;
    virtual std::uint32_t getSize() const = 0;
    virtual std::uint32_t getCount() const = 0;
    virtual ~IRawDataBuffer() = default;
};

class RawDataBuffer final : public IRawDataBuffer {
public:
    RawDataBuffer(std::uint32_t samplesPerChannel, std::uint32_t channelCount);
    ~RawDataBuffer() override;
    RawDataBuffer(const RawDataBuffer&) = delete;
    RawDataBuffer& operator=(const RawDataBuffer&) = delete;

    ZOLFdecoding::IDoubleDataBuffer* getChannel(std::uint32_t channel) override;
    // Samples in one channel, not in all of them: a buffer built with (5, 3) reports 5.
    std::uint32_t getSize() const override { return samplesPerChannel; }
    std::uint32_t getCount() const override { return channelCount; }

private:
    std::uint32_t samplesPerChannel;
    std::uint32_t channelCount;
    std::vector<std::unique_ptr<DoubleContainer>> channels;
};

} // namespace ZOLFover
