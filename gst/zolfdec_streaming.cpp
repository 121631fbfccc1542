#include "gst/zolfdec_streaming.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "gst/zolf_tags.h"
#include "gst/zolfdec_negotiation.h"
#include "gst/zolfdec_state.h"
#include "superframe/decode_fault.h"

#define GST_CAT_DEFAULT zolfgst::zolfdec_debug

namespace zolfgst {

namespace {

// How often in a row downstream may refuse caps it said it accepts before
// the stream ends not negotiated.
constexpr int maxRefusedRenegotiations = 4;

// The header was read when the sink pad was activated. The pad is added
// once, also when negotiation failed and a seek starts the thread again.
GstFlowReturn openStream(GstZolfDec* self)
{
    if (self->srcpad == nullptr)
        addSourcePad(self);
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

GstFlowReturn reportDecodeFault(GstZolfDec* self, std::uint64_t index, ZOLFover::DecodeFault fault)
{
    DecoderState& state = *self->state;
    if (fault == ZOLFover::DecodeFault::endOfStream)
        return GST_FLOW_EOS;
    if (state.source->lastFlow() == GST_FLOW_FLUSHING)
        return GST_FLOW_FLUSHING;
    const std::string_view reason = ZOLFover::describeFault(fault);
    GST_ELEMENT_ERROR(self, STREAM, DECODE, ("Super-frame %" G_GUINT64_FORMAT " cannot be decoded: %.*s", index,
                                             static_cast<int>(reason.size()), reason.data()),
                      ("super-frame %" G_GUINT64_FORMAT " of %" G_GUINT64_FORMAT ", output ends before it", index,
                       state.decoder->superFrameCount()));
    return GST_FLOW_ERROR;
}

// Downstream refused the caps it was offered, typically after a link to a
// sink that takes fewer rates: the super-frame is decoded again for the
// output chosen anew.
GstFlowReturn retryRefusedOutput(GstZolfDec* self, std::uint64_t index, bool discont)
{
    DecoderState& state = *self->state;
    if (++state.refusedRenegotiations > maxRefusedRenegotiations)
        return GST_FLOW_NOT_NEGOTIATED;
    state.discont = discont;
    GST_INFO_OBJECT(self, "downstream refused the caps; negotiating again at super-frame %" G_GUINT64_FORMAT, index);
    state.nextSuperFrame = index;
    state.decoder->seekToSuperFrame(index);
    gst_pad_mark_reconfigure(self->srcpad);
    return GST_FLOW_OK;
}

// Drops what lies before an accurate seek's target and after the segment's
// stop; EOS once the stop is passed.
GstFlowReturn pushClipped(GstZolfDec* self, GstBuffer* buffer, std::uint64_t index, std::uint64_t first,
                          std::uint64_t samples)
{
    DecoderState& state = *self->state;
    const std::uint64_t end = first + samples;
    const std::uint64_t from = std::max(first, state.sampleAt(state.clipBefore));
    std::uint64_t to = end;
    if (GST_CLOCK_TIME_IS_VALID(state.segment.stop))
        to = std::min(to, state.sampleAt(state.segment.stop));
    if (to <= from) {
        gst_buffer_unref(buffer);
        return to < end ? GST_FLOW_EOS : GST_FLOW_OK;
    }
    const std::uint64_t frame = state.bytesPerFrame();
    gst_buffer_resize(buffer, static_cast<gssize>((from - first) * frame), static_cast<gssize>((to - from) * frame));
    GST_BUFFER_PTS(buffer) = state.timeOf(from);
    GST_BUFFER_DURATION(buffer) = state.timeOf(to) - state.timeOf(from);
    GST_BUFFER_OFFSET(buffer) = from;
    GST_BUFFER_OFFSET_END(buffer) = to;
    const bool discont = state.discont;
    GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_DISCONT);
    if (discont)
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    state.discont = false;
    state.position = state.timeOf(to);

    const GstFlowReturn flow = gst_pad_push(self->srcpad, buffer);
    if (flow == GST_FLOW_NOT_NEGOTIATED)
        return retryRefusedOutput(self, index, discont);
    if (flow == GST_FLOW_OK)
        state.refusedRenegotiations = 0;
    return flow == GST_FLOW_OK && to < end ? GST_FLOW_EOS : flow;
}

GstFlowReturn pushNextSuperFrame(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    zolf::StreamDecoder& decoder = *state.decoder;
    const std::uint64_t index = state.nextSuperFrame;
    const std::uint64_t first = index * decoder.superFrameSamples();
    const std::uint32_t bytes = decoder.superFrameBytesAt(index);
    if (bytes == 0 || (GST_CLOCK_TIME_IS_VALID(state.segment.stop) && state.timeOf(first) >= state.segment.stop))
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
    ZOLFover::DecodeFault fault = ZOLFover::DecodeFault::none;
    const bool decoded = decoder.decodeNext(map.data, fault);
    gst_buffer_unmap(buffer, &map);
    if (!decoded) {
        gst_buffer_unref(buffer);
        return reportDecodeFault(self, index, fault);
    }
    state.nextSuperFrame = index + 1;
    return pushClipped(self, buffer, index, first, bytes / state.bytesPerFrame());
}

GstFlowReturn streamTurn(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    if (!state.isOpen()) {
        const GstFlowReturn opened = openStream(self);
        if (opened != GST_FLOW_OK)
            return opened;
    } else if (gst_pad_check_reconfigure(self->srcpad) && !negotiateOutput(self)) {
        return GST_FLOW_ERROR;
    }
    pushPendingEvents(self);
    return pushNextSuperFrame(self);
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
