#pragma once

#include <gst/gst.h>

#include "zolfdec_state.h"

namespace zolfgst {

// The tags a ZOLF stream gets beyond GStreamer's own: the rate of its data
// chunk and the rate it is rendered at, in Hz.
inline constexpr const char* baseRateTag = "zolf-base-rate";
inline constexpr const char* renderRateTag = "zolf-render-rate";

void registerZolfTags();

// Codec "ZOLF", the base and render rates, and the bitrate: the stream's
// bytes over its duration.
GstTagList* streamTags(const DecoderState& state);

} // namespace zolfgst
