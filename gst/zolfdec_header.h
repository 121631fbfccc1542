#pragma once

#include "gst/zolfdec.h"

namespace zolfgst {

// Reads the stream's header through the sink pad and checks that the core
// can decode it. Called while the sink pad is activated, inside the state
// change to PAUSED, so that a stream refused here fails that state change
// (decodebin then reports it with the other elements it tried) rather than
// posting an error from the streaming thread that a bin may be filtering.
// False, with an error posted, when the stream is refused.
bool readStreamHeader(GstZolfDec* self);

} // namespace zolfgst
