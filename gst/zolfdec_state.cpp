/*
 * Sets up, resets and tears down the decoder's stream state, and converts between sample numbers
 * and stream time.
 */
#include "gst/zolfdec_state.h"

namespace zolfgst {

DecoderState::DecoderState()
{
    gst_audio_info_init(&info);
    gst_segment_init(&segment, GST_FORMAT_TIME);
}

DecoderState::~DecoderState() { releasePool(); }

// Leaves request and facts as they are, so the output the properties asked for still applies to
// the next stream.
void DecoderState::reset()
{
    releasePool();
    decoder.reset();
    source.reset();
    header = StreamHeader{};
    output = OutputChoice{};
    gst_audio_info_init(&info);
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segmentSeqnum = GST_SEQNUM_INVALID;
    nextSuperFrame = 0;
    clipBefore = 0;
    refusedRenegotiations = 0;
    needSegment = true;
    discont = true;
    tagsSent = false;
    position = 0;
}

void DecoderState::releasePool()
{
    if (pool == nullptr)
        return;
    gst_buffer_pool_set_active(pool, FALSE);
    gst_object_unref(pool);
    pool = nullptr;
}

GstClockTime timeOfSample(std::uint64_t sample, gint rate)
{
    if (rate <= 0)
        return 0;
    return gst_util_uint64_scale_int(sample, GST_SECOND, rate);
}

std::uint64_t sampleAtTime(GstClockTime time, gint rate)
{
    if (rate <= 0 || !GST_CLOCK_TIME_IS_VALID(time))
        return 0;
    // Rounding up undoes the rounding down in timeOfSample: at 44100 Hz sample 1 becomes 22675 ns,
    // which leads back to 1, not 0.
    return gst_util_uint64_scale_int_ceil(time, rate, GST_SECOND);
}

} // namespace zolfgst
