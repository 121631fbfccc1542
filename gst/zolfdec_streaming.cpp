#include "zolfdec_streaming.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "zolf_tags.h"
#include "zolfdec_negotiation.h"
#include "zolfdec_state.h"

#define GST_CAT_DEFAULT zolfgst::zolfdec_debug

namespace zolfgst {

namespace {

// How often in a row downstream may refuse caps it said it accepts before
// the stream ends not negotiated.
constexpr int maxRefusedRenegotiations = 4;

// The header was read when the sink pad was activated. The stream starts
// once a run, also when negotiation failed and a seek starts the thread
// again, or a flush closed the decoder.
GstFlowReturn openStream(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    if (!state.streamStarted) {
        startSourceStream(self);
        state.streamStarted = true;
    }
    return negotiateOutput(self) ? GST_FLOW_OK : GST_FLOW_ERROR;
}

void pushPendingEvents(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    if (state.needSegment) {
        GstEvent* segment = gst_event_new_segment(&state.segment);
        if (state.segmentSeqnum != GST_SEQNUM_INVALID)
            gst_event_set_seqnum(segment, state.segmentSeqnum);
        gst_pad_push_event(self->srcpad, segment);
        state.needSegment = false;
    }
    if (!state.tagsSent) {
        gst_pad_push_event(self->srcpad, gst_event_new_tag(streamTags(state)));
        state.tagsSent = true;
    }
}

// A read cut short by a flush is no fault of the stream: the decoder,
// which would remember the failed read, is closed, and opened again at the
// same place when the stream goes on.
GstFlowReturn reportDecodeFault(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    if (state.reader->lastFlow() == GST_FLOW_FLUSHING) {
        state.decoder.reset();
        return GST_FLOW_FLUSHING;
    }
    const zolf_status status = zolf_decoder_status(state.decoder.get());
    const std::int64_t index = zolf_decoder_bad_super_frame(state.decoder.get());
    if (index < 0) {
        GST_ELEMENT_ERROR(self, CORE, FAILED, ("Decoding failed: %s", zolf_status_string(status)),
                          ("%s", zolf_last_error()));
        return GST_FLOW_ERROR;
    }
    GST_ELEMENT_ERROR(self, STREAM, DECODE,
                      ("Super-frame %" G_GINT64_FORMAT " cannot be decoded: %s", index, zolf_status_string(status)),
                      ("super-frame %" G_GINT64_FORMAT " of %" G_GINT64_FORMAT ", output ends before it", index,
                       state.decoded.super_frames));
    return GST_FLOW_ERROR;
}

// Downstream refused the caps it was offered, typically after a link to a
// sink that takes fewer rates: the samples are decoded again for the
// output chosen anew.
GstFlowReturn retryRefusedOutput(GstZolfDec* self, std::uint64_t first, bool discont)
{
    DecoderState& state = *self->state;
    if (++state.refusedRenegotiations > maxRefusedRenegotiations)
        return GST_FLOW_NOT_NEGOTIATED;
    state.discont = discont;
    GST_INFO_OBJECT(self, "downstream refused the caps; negotiating again at sample %" G_GUINT64_FORMAT, first);
    state.nextSample = first;
    zolf_decoder_seek(state.decoder.get(), static_cast<std::int64_t>(first));
    gst_pad_mark_reconfigure(self->srcpad);
    return GST_FLOW_OK;
}

// Stamps and pushes samples first ... first + count - 1.
GstFlowReturn pushSamples(GstZolfDec* self, GstBuffer* buffer, std::uint64_t first, std::uint64_t count)
{
    DecoderState& state = *self->state;
    const std::uint64_t end = first + count;
    gst_buffer_set_size(buffer, static_cast<gssize>(count * state.bytesPerFrame()));
    GST_BUFFER_PTS(buffer) = state.timeOf(first);
    GST_BUFFER_DURATION(buffer) = state.timeOf(end) - state.timeOf(first);
    GST_BUFFER_OFFSET(buffer) = first;
    GST_BUFFER_OFFSET_END(buffer) = end;
    const bool discont = state.discont;
    GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_DISCONT);
    if (discont)
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    state.discont = false;
    state.position = state.timeOf(end);

    const GstFlowReturn flow = gst_pad_push(self->srcpad, buffer);
    if (flow == GST_FLOW_NOT_NEGOTIATED)
        return retryRefusedOutput(self, first, discont);
    if (flow == GST_FLOW_OK)
        state.refusedRenegotiations = 0;
    return flow;
}

// How many samples the next push carries: to the end of the super-frame
// that holds `first` (so that after a seek the pushes line up with the
// super-frames again), of the stream, or of the segment; 0 at the end.
std::uint64_t samplesToPush(const DecoderState& state, std::uint64_t first)
{
    const std::uint64_t perSuperFrame = std::max<std::uint64_t>(state.superFrameSamples(), 1);
    std::uint64_t end = std::min(first - first % perSuperFrame + perSuperFrame, state.totalSamples());
    if (GST_CLOCK_TIME_IS_VALID(state.segment.stop))
        end = std::min(end, state.sampleAt(state.segment.stop));
    return end > first ? end - first : 0;
}

GstFlowReturn pushNextSamples(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    const std::uint64_t first = state.nextSample;
    const std::uint64_t wanted = samplesToPush(state, first);
    if (wanted == 0)
        return GST_FLOW_EOS;

    GstBuffer* buffer = nullptr;
    const GstFlowReturn acquired = gst_buffer_pool_acquire_buffer(state.pool, &buffer, nullptr);
    if (acquired != GST_FLOW_OK)
        return acquired;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Cannot write an output buffer"), (nullptr));
        return GST_FLOW_ERROR;
    }
    const std::int64_t read = zolf_decoder_read_pcm(state.decoder.get(), map.data, static_cast<std::int64_t>(wanted));
    gst_buffer_unmap(buffer, &map);
    if (read <= 0) {
        gst_buffer_unref(buffer);
        return read == 0 ? GST_FLOW_EOS : reportDecodeFault(self);
    }
    state.nextSample = first + static_cast<std::uint64_t>(read);
    return pushSamples(self, buffer, first, static_cast<std::uint64_t>(read));
}

bool isFlushing(GstPad* pad)
{
    GST_OBJECT_LOCK(pad);
    const bool flushing = GST_PAD_IS_FLUSHING(pad);
    GST_OBJECT_UNLOCK(pad);
    return flushing;
}

// decodebin brings an element it plugs to PAUSED with the element's state
// locked and its errors held back, to be dropped if the state change
// succeeds; it lets go of the sink pad's stream lock a moment before it
// stops holding errors back and unlocks the state. A first turn that met a
// bad first super-frame in that moment would post an error that is
// dropped, and the stream would end as if empty. So the first turn of a run
// waits for the state to be unlocked: briefly inside decodebin, at most a
// second for an application that keeps it locked, and not while the pad is
// being deactivated.
void waitForThePlugging(GstZolfDec* self)
{
    constexpr int pollMicroseconds = 200;
    constexpr int longestWait = 1000000 / pollMicroseconds;
    for (int waited = 0;
         waited < longestWait && gst_element_is_locked_state(GST_ELEMENT(self)) && !isFlushing(self->sinkpad);
         ++waited)
        g_usleep(pollMicroseconds);
}

GstFlowReturn streamTurn(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    if (!state.pluggingWaited) {
        waitForThePlugging(self);
        state.pluggingWaited = true;
    }
    if (!state.isOpen()) {
        const GstFlowReturn opened = openStream(self);
        if (opened != GST_FLOW_OK)
            return opened;
    } else if (gst_pad_check_reconfigure(self->srcpad) && !negotiateOutput(self)) {
        return GST_FLOW_ERROR;
    }
    pushPendingEvents(self);
    return pushNextSamples(self);
}

// The task's function: a C callback, so nothing is thrown out of it.
void streamLoop(gpointer data)
{
    GstZolfDec* self = GST_ZOLF_DEC(data);
    GstFlowReturn flow = GST_FLOW_ERROR;
    try {
        flow = streamTurn(self);
    } catch (const std::exception& e) {
        GST_ELEMENT_ERROR(self, CORE, FAILED, ("Decoding failed"), ("%s", e.what()));
    } catch (...) {
        GST_ELEMENT_ERROR(self, CORE, FAILED, ("Decoding failed"), (nullptr));
    }
    if (flow != GST_FLOW_OK)
        pauseStreaming(self, flow);
}

// A segment seek that played to its end gets segment-done, so that the
// application can loop; a failure always ends the stream.
void endStream(GstZolfDec* self, bool playedToTheEnd)
{
    DecoderState& state = *self->state;
    // A stream refused before its pad was added has nothing downstream.
    if (self->srcpad == nullptr)
        return;
    if (playedToTheEnd && (state.segment.flags & GST_SEGMENT_FLAG_SEGMENT) != 0) {
        const gint64 stop = GST_CLOCK_TIME_IS_VALID(state.segment.stop) ? static_cast<gint64>(state.segment.stop)
                                                                       : static_cast<gint64>(state.position.load());
        GstMessage* done = gst_message_new_segment_done(GST_OBJECT(self), GST_FORMAT_TIME, stop);
        gst_message_set_seqnum(done, state.segmentSeqnum);
        gst_element_post_message(GST_ELEMENT(self), done);
        GstEvent* event = gst_event_new_segment_done(GST_FORMAT_TIME, stop);
        gst_event_set_seqnum(event, state.segmentSeqnum);
        gst_pad_push_event(self->srcpad, event);
        return;
    }
    GstEvent* eos = gst_event_new_eos();
    if (state.segmentSeqnum != GST_SEQNUM_INVALID)
        gst_event_set_seqnum(eos, state.segmentSeqnum);
    gst_pad_push_event(self->srcpad, eos);
}

} // namespace

gboolean startStreaming(GstZolfDec* self)
{
    return gst_pad_start_task(self->sinkpad, streamLoop, self, nullptr);
}

// An ERROR was reported where it arose (here or downstream); NOT_LINKED,
// NOT_NEGOTIATED and the like are reported here, as GStreamer's demuxers do.
void pauseStreaming(GstZolfDec* self, GstFlowReturn flow)
{
    GST_DEBUG_OBJECT(self, "pausing: %s", gst_flow_get_name(flow));
    gst_pad_pause_task(self->sinkpad);
    if (flow == GST_FLOW_FLUSHING)
        return;
    if (flow == GST_FLOW_NOT_LINKED || (flow < GST_FLOW_EOS && flow != GST_FLOW_ERROR))
        GST_ELEMENT_FLOW_ERROR(self, flow);
    endStream(self, flow == GST_FLOW_EOS);
}

} // namespace zolfgst
