#pragma once

#include <gst/audio/audio.h>

#include <string>
#include <vector>

#include "zolfdec_state.h"
#include "zolf/zolf.h"

namespace zolfgst {

// The factors to offer downstream for `stream`, the most preferred first:
// the one the properties ask for, or else every factor up to the stream's
// max_factor (the highest it renders at up to 192 kHz), highest first.
// Empty, with the reason in `refusal`, when the properties ask for what the
// stream cannot give.
std::vector<guint> candidateFactors(const zolf_stream_info& stream, OutputRequest request, std::string& refusal);

// The sample widths to offer, the most preferred first: the library's
// default (what `stream`, opened with output_bits 0, delivers), and for
// 16-bit streams 16 bits after it.
std::vector<int> candidateWidths(const zolf_stream_info& stream);

// The raw audio a choice produces for a stream, with the channel layout of
// its channel count (stereo, quad, 5.1 ...); false when it has more channels
// than GStreamer can describe.
bool audioInfoFor(const zolf_stream_info& stream, OutputChoice choice, GstAudioInfo& info);

} // namespace zolfgst
