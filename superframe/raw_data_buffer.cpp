/*
 * Allocates one equally long sample buffer per channel and looks them up by checked index.
 */
#include "superframe/raw_data_buffer.h"

#include "reconstruction/checked_access.h"

namespace ZOLFover {

RawDataBuffer::RawDataBuffer(std::uint32_t samplesPerChannel, std::uint32_t channelCount)
    : samplesPerChannel(samplesPerChannel), channelCount(channelCount)
{
    channels.reserve(channelCount);
    for (std::uint32_t i = 0; i < channelCount; ++i)
        channels.push_back(std::make_unique<DoubleContainer>(samplesPerChannel));
}

RawDataBuffer::~RawDataBuffer()
{
    // Frees the buffers in channel order before the emptied vector is destroyed.
    for (auto& channel : channels)
        channel.reset();
}

ZOLFdecoding::IDoubleDataBuffer* RawDataBuffer::getChannel(std::uint32_t channel)
{
    // Returns a borrowed pointer; the buffer stays owned by this object.
    return ZOLFdecoding::checkedElement(channels, channel).get();
}

} // namespace ZOLFover
