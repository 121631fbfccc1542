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
// Empty, with the reason in `refusal`, when libzolf's rule
// (zolf_factor_for_rate) finds no factor for the factor or rate the
// properties ask for.
std::vector<guint> candidateFactors(const zolf_stream_info& stream, OutputRequest request, std::string& refusal);

// The sample widths to offer, the most preferred first: the library's
// default (what `stream`, opened with output_bits 0, delivers), and for
// 16-bit streams 16 bits after it.
std::vector<int> candidateWidths(const zolf_stream_info& stream);

// The raw audio a choice produces for a stream, with the channel layout of
// its channel count (stereo, quad, 5.1 ...); false when it has more channels
// than GStreamer can describe.
bool audioInfoFor(const zolf_stream_info& stream, OutputChoice choice, GstAudioInfo& info);

// An output zolfdec can give, and the raw audio it is.
struct OutputCandidate {
    OutputChoice choice;
    GstAudioInfo info;
};

// Every output of `factors` (from candidateFactors) in every width of
// candidateWidths that raw audio can describe, factor by factor: the most
// preferred first.
std::vector<OutputCandidate> candidateOutputs(const zolf_stream_info& stream, const std::vector<guint>& factors);

// The caps of `candidates`, one structure each, in their order.
GstCaps* capsOf(const std::vector<OutputCandidate>& candidates);

// Their rates in their order, each once: "176400, 88200 or 44100 Hz".
std::string ratesOf(const std::vector<OutputCandidate>& candidates);

} // namespace zolfgst
