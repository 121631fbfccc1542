#pragma once

#include "zolfdec.h"

namespace zolfgst {

// Opens the stream through the sink pad, at factor 1 and the default
// width, to learn what it renders at and to check that it can be decoded.
// Called while the sink pad is activated, inside the state change to
// PAUSED, so that a stream refused here fails that state change (decodebin
// then reports it with the other elements it tried) rather than posting an
// error from the streaming thread that a bin may be filtering. False, with
// an error posted, when the stream is refused.
bool readStreamHeader(GstZolfDec* self);

} // namespace zolfgst
