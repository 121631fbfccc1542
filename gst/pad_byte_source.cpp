#include "gst/pad_byte_source.h"

#include <algorithm>

namespace zolfgst {

PadByteSource::PadByteSource(GstPad* sinkPad) : pad(GST_PAD(gst_object_ref(sinkPad)))
{
    gint64 bytes = 0;
    if (gst_pad_peer_query_duration(pad, GST_FORMAT_BYTES, &bytes) && bytes > 0)
        length = static_cast<std::uint64_t>(bytes);
}

PadByteSource::~PadByteSource() { gst_object_unref(pad); }

// Upstream may deliver fewer bytes than asked, also before the end; the
// File above asks again for the rest.
std::int64_t PadByteSource::readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count)
{
    if (length != 0 && position >= length)
        return 0;
    GstBuffer* buffer = nullptr;
    flow = gst_pad_pull_range(pad, position, count, &buffer);
    if (flow == GST_FLOW_EOS)
        return 0;
    if (flow != GST_FLOW_OK || buffer == nullptr)
        return -1;
    const gsize copied = gst_buffer_extract(buffer, 0, destination, std::min<gsize>(count, gst_buffer_get_size(buffer)));
    gst_buffer_unref(buffer);
    return static_cast<std::int64_t>(copied);
}

} // namespace zolfgst
