#include "zolfdec_seeking.h"

#include <algorithm>
#include <string>

#include "output_choice.h"
#include "zolfdec_state.h"
#include "zolfdec_streaming.h"

#define GST_CAT_DEFAULT zolfgst::zolfdec_debug

namespace zolfgst {

namespace {

// A seek request with its positions in time.
struct SeekRequest {
    gdouble rate = 1.0;
    GstSeekFlags flags = GST_SEEK_FLAG_NONE;
    GstSeekType startType = GST_SEEK_TYPE_NONE;
    gint64 start = 0;
    GstSeekType stopType = GST_SEEK_TYPE_NONE;
    // -1 means that no stop is set.
    gint64 stop = -1;
    guint32 seqnum = GST_SEQNUM_INVALID;
};

// Copies the facts in one go, so open, rate and length belong to the same negotiation.
StreamFacts factsOf(GstZolfDec* self)
{
    GST_OBJECT_LOCK(self);
    const StreamFacts facts = self->state->facts;
    GST_OBJECT_UNLOCK(self);
    return facts;
}

// Negative values pass unchanged: -1 marks an unset position and would turn into a huge time if
// converted as unsigned.
gint64 toTime(gint64 samples, gint rate)
{
    return samples < 0 ? samples : static_cast<gint64>(timeOfSample(static_cast<std::uint64_t>(samples), rate));
}

// Forward playback only, from positions in time or in samples.
bool parseSeek(const StreamFacts& facts, GstEvent* event, SeekRequest& request)
{
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_event_parse_seek(event, &request.rate, &format, &request.flags, &request.startType, &request.start,
                         &request.stopType, &request.stop);
    request.seqnum = gst_event_get_seqnum(event);
    // Refuses reverse playback and positions in bytes or other units.
    if (request.rate <= 0.0 || (format != GST_FORMAT_TIME && format != GST_FORMAT_DEFAULT))
        return false;
    // Samples count at the output rate, not the stream's own: at factor 2 on a 44100 Hz stream,
    // sample 88200 lies one second in.
    if (format == GST_FORMAT_DEFAULT) {
        request.start = toTime(request.start, facts.rate);
        request.stop = toTime(request.stop, facts.rate);
    }
    return true;
}

// The sample a seek resumes at: the target itself for an accurate seek,
// else the start of the super-frame that holds it; never past the end.
std::uint64_t resumeSample(const DecoderState& state, std::uint64_t target, bool accurate)
{
    if (!accurate && state.superFrameSamples() != 0)
        target -= target % state.superFrameSamples();
    return std::min(target, state.totalSamples());
}

// The segment after the seek and the sample it resumes at. An accurate
// seek keeps the target as the segment's start; any other starts the
// segment at the super-frame that holds the target, so that the pushes
// line up with the stream's super-frames from the first on.
void applySeek(GstZolfDec* self, const SeekRequest& request)
{
    DecoderState& state = *self->state;
    GstSegment segment = state.segment;
    gboolean update = FALSE;
    gst_segment_do_seek(&segment, request.rate, GST_FORMAT_TIME, request.flags, request.startType,
                        static_cast<guint64>(request.start), request.stopType, static_cast<guint64>(request.stop),
                        &update);
    const bool accurate = (request.flags & GST_SEEK_FLAG_ACCURATE) != 0;
    const std::uint64_t sample = resumeSample(state, state.sampleAt(segment.position), accurate);
    // A decoder closed by a flush is opened again at nextSample.
    if (state.isOpen())
        zolf_decoder_seek(state.decoder.get(), static_cast<std::int64_t>(sample));
    if (!accurate)
        segment.start = segment.time = segment.position = state.timeOf(sample);
    GST_DEBUG_OBJECT(self, "seek to %" GST_TIME_FORMAT ": sample %" G_GUINT64_FORMAT, GST_TIME_ARGS(segment.position),
                     sample);
    state.segment = segment;
    state.segmentSeqnum = request.seqnum;
    state.nextSample = sample;
    state.needSegment = true;
    state.discont = true;
    state.position = segment.position;
}

// Needed for segment seeks only. It runs after applySeek, which stores the flags, the position and
// the sequence number by which the application matches the message to its seek.
void postSegmentStart(GstZolfDec* self)
{
    const DecoderState& state = *self->state;
    if ((state.segment.flags & GST_SEGMENT_FLAG_SEGMENT) == 0)
        return;
    GstMessage* message =
        gst_message_new_segment_start(GST_OBJECT(self), GST_FORMAT_TIME, static_cast<gint64>(state.segment.position));
    gst_message_set_seqnum(message, state.segmentSeqnum);
    gst_element_post_message(GST_ELEMENT(self), message);
}

// A flushing seek stops the streaming thread by flushing downstream; any
// other waits for the thread's turn to end. Either way the thread's lock
// is held while the seek changes what it reads.
gboolean seek(GstZolfDec* self, GstEvent* event)
{
    SeekRequest request;
    const StreamFacts facts = factsOf(self);
    // Both checks come before anything is halted, so a refused seek leaves playback as it was.
    if (!facts.open || !parseSeek(facts, event, request))
        return FALSE;

    const bool flush = (request.flags & GST_SEEK_FLAG_FLUSH) != 0;
    if (flush) {
        // Flushing makes a push blocked downstream return. Without it a paused sink could hold the
        // streaming thread, and with it the stream lock this call is about to take.
        GstEvent* start = gst_event_new_flush_start();
        gst_event_set_seqnum(start, request.seqnum);
        gst_pad_push_event(self->srcpad, start);
    } else {
        gst_pad_pause_task(self->sinkpad);
    }
    GST_PAD_STREAM_LOCK(self->sinkpad);
    applySeek(self, request);
    if (flush) {
        // TRUE resets the running time to zero. The flush ends while the stream lock is still
        // held, so no buffer can slip in before the new state is in place.
        GstEvent* stop = gst_event_new_flush_stop(TRUE);
        gst_event_set_seqnum(stop, request.seqnum);
        gst_pad_push_event(self->srcpad, stop);
    }
    postSegmentStart(self);
    // The task was paused or driven out by the flush, so it must be started again, from the
    // super-frame applySeek chose.
    startStreaming(self);
    GST_PAD_STREAM_UNLOCK(self->sinkpad);
    return TRUE;
}

// Answers in time or in samples at the output rate. Other units, such as bytes, leave the query
// unanswered.
bool answerDuration(const StreamFacts& facts, GstQuery* query)
{
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_query_parse_duration(query, &format, nullptr);
    if (format == GST_FORMAT_TIME)
        gst_query_set_duration(query, format, static_cast<gint64>(timeOfSample(facts.totalSamples, facts.rate)));
    else if (format == GST_FORMAT_DEFAULT)
        gst_query_set_duration(query, format, static_cast<gint64>(facts.totalSamples));
    else
        return false;
    return true;
}

// The position is kept as a time, so an answer in samples is converted at the output rate.
bool answerPosition(const StreamFacts& facts, GstClockTime position, GstQuery* query)
{
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_query_parse_position(query, &format, nullptr);
    if (format == GST_FORMAT_TIME)
        gst_query_set_position(query, format, static_cast<gint64>(position));
    else if (format == GST_FORMAT_DEFAULT)
        gst_query_set_position(query, format, static_cast<gint64>(sampleAtTime(position, facts.rate)));
    else
        return false;
    return true;
}

// The whole stream can be sought, from 0 to its full length, in either unit.
bool answerSeeking(const StreamFacts& facts, GstQuery* query)
{
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_query_parse_seeking(query, &format, nullptr, nullptr, nullptr);
    if (format == GST_FORMAT_TIME)
        gst_query_set_seeking(query, format, TRUE, 0,
                              static_cast<gint64>(timeOfSample(facts.totalSamples, facts.rate)));
    else if (format == GST_FORMAT_DEFAULT)
        gst_query_set_seeking(query, format, TRUE, 0, static_cast<gint64>(facts.totalSamples));
    else
        return false;
    return true;
}

// Every output the stream renders, the most preferred first, and then the
// pad's template. The outputs are what negotiation chooses from. The
// template after them is there for links: players and gst-launch link a
// pad only when its caps meet the other pad's, and with the outputs alone a
// pad downstream that takes none of them would stay unlinked, and the
// stream would stop "not-linked", saying nothing of why. With the template
// the link is made, and negotiation names the rates the stream renders.
GstCaps* offeredCaps(GstZolfDec* self, GstPad* pad)
{
    GST_OBJECT_LOCK(self);
    const bool headerRead = self->state->facts.headerRead;
    const zolf_stream_info stream = self->state->facts.stream;
    const OutputRequest request = self->state->request;
    GST_OBJECT_UNLOCK(self);
    GstCaps* caps = gst_caps_new_empty();
    if (headerRead) {
        std::string refusal;
        gst_caps_append(caps, capsOf(candidateOutputs(stream, candidateFactors(stream, request, refusal))));
    }
    gst_caps_append(caps, gst_pad_get_pad_template_caps(pad));
    return caps;
}

bool answerCaps(GstZolfDec* self, GstPad* pad, GstQuery* query)
{
    GstCaps* filter = nullptr;
    gst_query_parse_caps(query, &filter);
    GstCaps* caps = offeredCaps(self, pad);
    if (filter != nullptr) {
        GstCaps* filtered = gst_caps_intersect_full(caps, filter, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = filtered;
    }
    gst_query_set_caps_result(query, caps);
    gst_caps_unref(caps);
    return true;
}

} // namespace

gboolean handleSourceEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    GstZolfDec* self = GST_ZOLF_DEC(parent);
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEEK)
        return gst_pad_event_default(pad, parent, event);
    const gboolean done = seek(self, event);
    // The handler owns the event. On the other path gst_pad_event_default takes it over, so only a
    // seek is released here.
    gst_event_unref(event);
    return done;
}

gboolean handleSourceQuery(GstPad* pad, GstObject* parent, GstQuery* query)
{
    GstZolfDec* self = GST_ZOLF_DEC(parent);
    const GstQueryType type = GST_QUERY_TYPE(query);
    if (type == GST_QUERY_CAPS)
        return answerCaps(self, pad, query);
    if (type != GST_QUERY_DURATION && type != GST_QUERY_POSITION && type != GST_QUERY_SEEKING)
        return gst_pad_query_default(pad, parent, query);
    const StreamFacts facts = factsOf(self);
    if (!facts.open)
        return FALSE;
    if (type == GST_QUERY_DURATION)
        return answerDuration(facts, query);
    if (type == GST_QUERY_POSITION)
        return answerPosition(facts, self->state->position, query);
    return answerSeeking(facts, query);
}

} // namespace zolfgst
