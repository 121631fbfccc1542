#pragma once

#include <gst/audio/audio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gst/zolfdec_state.h"
#include "stream/stream_header.h"

namespace zolfgst {

// The factors to offer downstream, the most preferred first: the one the
// properties ask for, or else every factor whose rate stays at or below
// zolf::highestDefaultOutputRate, highest first. Empty, with the reason in
// `refusal`, when the properties ask for what the stream cannot give.
std::vector<std::uint32_t> candidateFactors(std::uint32_t baseRate, OutputRequest request, std::string& refusal);

// The sample widths to offer, the most preferred first: the reader's
// default, and for 16-bit streams 16 bits after it.
std::vector<int> candidateWidths(int streamBits);

// The raw audio a choice produces for a stream, with the channel layout of
// its channel count (stereo, quad, 5.1 ...); false when it has more channels
// than GStreamer can describe.
bool audioInfoFor(const StreamHeader& header, OutputChoice choice, GstAudioInfo& info);

} // namespace zolfgst
