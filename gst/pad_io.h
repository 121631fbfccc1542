#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace zolfgst {

// The stream as zolfdec's sink pad pulls it from upstream, by position, as
// a demuxer reads a file, for the decoder's zolf_io (gst/reader_io.h).
// zolfdec opens its decoders with one thread, so every pull is made on the
// thread that calls the decoder: the activating thread at open, the
// streaming thread afterwards, as GStreamer's pull-mode demuxers pull.
class PadReader final {
public:
    // Takes the stream's length in bytes from upstream, when it tells.
    explicit PadReader(GstPad* sinkPad);
    ~PadReader();
    PadReader(const PadReader&) = delete;
    PadReader& operator=(const PadReader&) = delete;

    // As gst/reader_io.h reads it.
    std::int64_t read(std::uint8_t* destination, std::int64_t count) noexcept;
    void moveTo(std::uint64_t offset) noexcept { position = offset; }
    // 0 when upstream does not tell.
    std::uint64_t size() const noexcept { return length; }

    // What the last pull that delivered nothing returned: FLUSHING while
    // the pad is being deactivated, an error otherwise; OK after a pull
    // that delivered.
    GstFlowReturn lastFlow() const { return flow; }

private:
    GstPad* pad;
    std::uint64_t length = 0;
    std::uint64_t position = 0;
    GstFlowReturn flow = GST_FLOW_OK;
};

} // namespace zolfgst
