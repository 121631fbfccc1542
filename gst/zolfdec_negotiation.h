#pragma once

#include "zolfdec.h"

namespace zolfgst {

// Chooses the output of the open stream: the most preferred factor and
// width (gst/output_choice.h) that downstream accepts, asked by a caps
// query. Opens the decoder for it at the next super-frame when the choice
// changed, sets the source pad's caps and makes the buffer pool. False,
// with an error posted, when nothing fits.
bool negotiateOutput(GstZolfDec* self);

} // namespace zolfgst
