#include "zolfdec_negotiation.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "output_choice.h"
#include "zolfdec_state.h"

#define GST_CAT_DEFAULT zolfgst::zolfdec_debug

namespace zolfgst {

namespace {

// Works on a copy taken under the lock, so a property set meanwhile cannot change the request
// halfway through a negotiation.
OutputRequest currentRequest(GstZolfDec* self)
{
    GST_OBJECT_LOCK(self);
    const OutputRequest request = self->state->request;
    GST_OBJECT_UNLOCK(self);
    return request;
}

// The first candidate whose caps downstream accepts, or an error posted
// naming what the stream renders and what downstream takes.
bool chooseOutput(GstZolfDec* self, OutputCandidate& chosen)
{
    DecoderState& state = *self->state;
    std::string refusal;
    const auto factors = candidateFactors(state.stream, currentRequest(self), refusal);
    if (factors.empty()) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("Cannot decode at the asked output"), ("%s", refusal.c_str()));
        return false;
    }
    const auto candidates = candidateOutputs(state.stream, factors);
    if (candidates.empty()) {
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("This stream's output cannot be described as raw audio"),
                          ("%d channels of %d bits", state.stream.channels, state.stream.stream_bits));
        return false;
    }
    GstCaps* offered = capsOf(candidates);
    GstCaps* downstream = gst_pad_peer_query_caps(self->srcpad, offered);
    GST_DEBUG_OBJECT(self, "downstream accepts %" GST_PTR_FORMAT, downstream);
    const auto accepted = std::find_if(candidates.begin(), candidates.end(), [downstream](const OutputCandidate& c) {
        GstCaps* caps = gst_audio_info_to_caps(&c.info);
        const bool fits = gst_caps_can_intersect(downstream, caps);
        gst_caps_unref(caps);
        return fits;
    });
    if (accepted != candidates.end()) {
        chosen = *accepted;
    } else {
        // The source pad's caps answer (zolfdec_seeking.cpp) let the link
        // be made, so that a pipeline without a resampler reports this, not
        // an unlinked pad.
        GstCaps* takes = gst_pad_peer_query_caps(self->srcpad, nullptr);
        gchar* takesText = gst_caps_to_string(takes);
        gchar* offeredText = gst_caps_to_string(offered);
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION,
                          ("Downstream accepts none of this stream's outputs, which are at %s",
                           ratesOf(candidates).c_str()),
                          ("streaming stopped, reason not-negotiated (%d): downstream takes %s; the stream renders %s",
                           GST_FLOW_NOT_NEGOTIATED, takesText, offeredText));
        g_free(offeredText);
        g_free(takesText);
        gst_caps_unref(takes);
    }
    gst_caps_unref(downstream);
    gst_caps_unref(offered);
    return accepted != candidates.end();
}

bool sameOutput(OutputChoice a, OutputChoice b) { return a.factor == b.factor && a.outputBits == b.outputBits; }

// The new decoder goes on at the same time, which at another rate is the
// first sample at or after it; a super-frame's start is the same time at
// every factor.
bool openDecoderFor(GstZolfDec* self, OutputChoice choice, gint rate)
{
    DecoderState& state = *self->state;
    zolf_status status = ZOLF_OK;
    DecoderHandle decoder = openDecoder(*state.reader, choice, status);
    if (decoder == nullptr) {
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("Cannot decode this ZOLF stream: %s", zolf_status_string(status)),
                          ("%s", zolf_last_error()));
        return false;
    }
    zolf_stream_info decoded{};
    zolf_decoder_info(decoder.get(), &decoded);
    std::uint64_t next = state.nextSample;
    if (state.info.rate != rate)
        next = sampleAtTime(state.timeOf(next), rate);
    next = std::min(next, static_cast<std::uint64_t>(decoded.frames));
    if (zolf_decoder_seek(decoder.get(), static_cast<std::int64_t>(next)) != 0) {
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("Cannot decode this ZOLF stream: %s",
                                                 zolf_status_string(zolf_decoder_status(decoder.get()))),
                          ("%s", zolf_last_error()));
        return false;
    }
    // The tags name the render rate.
    if (!sameOutput(state.output, choice))
        state.tagsSent = false;
    state.decoder = std::move(decoder);
    state.decoded = decoded;
    state.output = choice;
    state.nextSample = next;
    return true;
}

// Buffers of one whole super-frame, the most one push carries.
bool makePool(GstZolfDec* self, GstCaps* caps)
{
    DecoderState& state = *self->state;
    state.releasePool();
    state.pool = gst_buffer_pool_new();
    GstStructure* config = gst_buffer_pool_get_config(state.pool);
    const std::uint64_t bytes = state.superFrameSamples() * state.bytesPerFrame();
    const guint size = bytes <= G_MAXUINT ? static_cast<guint>(bytes) : 0;
    gst_buffer_pool_config_set_params(config, caps, size, 2, 0);
    if (size == 0 || !gst_buffer_pool_set_config(state.pool, config) || !gst_buffer_pool_set_active(state.pool, TRUE)) {
        GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, ("Cannot allocate output buffers"),
                          ("a pool of %" G_GUINT64_FORMAT "-byte buffers", bytes));
        state.releasePool();
        return false;
    }
    return true;
}

} // namespace

// Asked again for the same output (a sink linked, a reconfigure), the
// decoder and the pool are kept and only the caps are sent again; a
// decoder closed after a flush is opened again for it.
bool negotiateOutput(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    OutputCandidate chosen{};
    if (!chooseOutput(self, chosen))
        return false;
    const bool unchanged = state.pool != nullptr && sameOutput(state.output, chosen.choice);
    if ((!unchanged || !state.isOpen()) && !openDecoderFor(self, chosen.choice, chosen.info.rate))
        return false;
    state.info = chosen.info;
    GST_OBJECT_LOCK(self);
    state.facts.open = true;
    state.facts.rate = state.info.rate;
    state.facts.totalSamples = state.totalSamples();
    GST_OBJECT_UNLOCK(self);
    GstCaps* caps = gst_audio_info_to_caps(&state.info);
    GST_INFO_OBJECT(self, "output %" GST_PTR_FORMAT, caps);
    gst_pad_set_caps(self->srcpad, caps);
    const bool pooled = unchanged || makePool(self, caps);
    gst_caps_unref(caps);
    return pooled;
}

} // namespace zolfgst
