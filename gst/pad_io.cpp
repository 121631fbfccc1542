#include "pad_io.h"

#include <algorithm>

namespace zolfgst {

PadReader::PadReader(GstPad* sinkPad) : pad(GST_PAD(gst_object_ref(sinkPad)))
{
    gint64 bytes = 0;
    if (gst_pad_peer_query_duration(pad, GST_FORMAT_BYTES, &bytes) && bytes > 0)
        length = static_cast<std::uint64_t>(bytes);
}

PadReader::~PadReader() { gst_object_unref(pad); }

// Upstream may deliver fewer bytes than asked, also before the end, so it
// is asked again for the rest: the decoder takes a short read for the end.
std::int64_t PadReader::read(std::uint8_t* destination, std::int64_t count) noexcept
{
    std::int64_t got = 0;
    while (got < count && (length == 0 || position < length)) {
        const auto ask = static_cast<guint>(std::min<std::int64_t>(count - got, G_MAXINT32));
        GstBuffer* buffer = nullptr;
        flow = gst_pad_pull_range(pad, position, ask, &buffer);
        if (flow == GST_FLOW_EOS)
            break;
        if (flow != GST_FLOW_OK || buffer == nullptr)
            return got > 0 ? got : -1;
        const gsize copied =
            gst_buffer_extract(buffer, 0, destination + got, std::min<gsize>(ask, gst_buffer_get_size(buffer)));
        gst_buffer_unref(buffer);
        if (copied == 0)
            break;
        position += copied;
        got += static_cast<std::int64_t>(copied);
    }
    return got;
}

} // namespace zolfgst
