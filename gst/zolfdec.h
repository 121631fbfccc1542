#pragma once

#include <gst/gst.h>

// zolfdec: decodes a ZOLF stream, pulled from upstream by position, to raw
// interleaved PCM at the stream's rate times 2^k.
//
// The decoding is libzolf's, through its public C API (zolf/zolf.h) alone.
// The element's work is split by concern: zolfdec.cpp holds the GObject
// type, its properties, pads and states; zolfdec_header.cpp opens the
// stream and checks it when the sink pad is activated;
// zolfdec_negotiation.cpp chooses the output; zolfdec_seeking.cpp answers
// seeks and queries; zolfdec_streaming.cpp decodes and pushes on the
// streaming thread.

namespace zolfgst {
struct DecoderState;
}

G_BEGIN_DECLS

#define GST_TYPE_ZOLF_DEC (gst_zolf_dec_get_type())
G_DECLARE_FINAL_TYPE(GstZolfDec, gst_zolf_dec, GST, ZOLF_DEC, GstElement)

struct _GstZolfDec {
    GstElement parent;
    GstPad* sinkpad;
    GstPad* srcpad; // null until the streaming thread first opens a stream
    zolfgst::DecoderState* state;
};

G_END_DECLS

namespace zolfgst {

gboolean registerZolfDec(GstPlugin* plugin);

// Starts the stream on the source pad once the stream is open, adding the
// pad the first time.
void startSourceStream(GstZolfDec* self);

} // namespace zolfgst
