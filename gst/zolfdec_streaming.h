#pragma once

#include "zolfdec.h"

namespace zolfgst {

// Starts the streaming thread, which opens the stream on its first turn and
// then decodes and pushes at most one super-frame's samples a turn.
gboolean startStreaming(GstZolfDec* self);

// What the streaming thread does when a turn does not end OK: it stops, and
// ends the stream downstream (end of stream, or segment-done for a segment
// seek) unless a flush stopped it. Failures that no one reported yet are
// reported here.
void pauseStreaming(GstZolfDec* self, GstFlowReturn flow);

} // namespace zolfgst
