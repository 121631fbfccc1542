#pragma once

#include "zolfdec.h"

namespace zolfgst {

// Seeks in time or in samples; every other event goes upstream.
gboolean handleSourceEvent(GstPad* pad, GstObject* parent, GstEvent* event);

// Duration, position and seeking, in time and in samples; the rest by
// GStreamer's default.
gboolean handleSourceQuery(GstPad* pad, GstObject* parent, GstQuery* query);

} // namespace zolfgst
