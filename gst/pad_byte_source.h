#pragma once

#include <gst/gst.h>

#include <atomic>
#include <cstdint>

#include "platform/byte_source.h"

namespace zolfgst {

// The stream as zolfdec's sink pad pulls it from upstream, by position, as
// a demuxer reads a file. Used on the streaming thread only.
class PadByteSource final : public platform::ByteSource {
public:
    // Takes the stream's length in bytes from upstream, when it tells.
    explicit PadByteSource(GstPad* sinkPad);
    ~PadByteSource() override;
    PadByteSource(const PadByteSource&) = delete;
    PadByteSource& operator=(const PadByteSource&) = delete;

    std::int64_t readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count) override;
    std::uint64_t size() override { return length; }

    // What the last pull that delivered nothing returned: FLUSHING while a
    // seek is under way, an error otherwise; OK after a pull that delivered.
    GstFlowReturn lastFlow() const { return flow; }

private:
    GstPad* pad;
    std::uint64_t length = 0;
    GstFlowReturn flow = GST_FLOW_OK;
};

} // namespace zolfgst
