#include "zolfdec_state.h"

#include "reader_io.h"

namespace zolfgst {

DecoderState::DecoderState()
{
    gst_audio_info_init(&info);
    gst_segment_init(&segment, GST_FORMAT_TIME);
}

DecoderState::~DecoderState() { releasePool(); }

void DecoderState::reset()
{
    releasePool();
    decoder.reset();
    reader.reset();
    stream = zolf_stream_info{};
    decoded = zolf_stream_info{};
    output = OutputChoice{};
    gst_audio_info_init(&info);
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segmentSeqnum = GST_SEQNUM_INVALID;
    nextSample = 0;
    refusedRenegotiations = 0;
    pluggingWaited = false;
    streamStarted = false;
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

// One decoding thread. It keeps every pull on the thread that calls the
// decoder, the streaming thread, as GStreamer's pull-mode demuxers pull,
// and it is fast enough for any player: a 44.1 kHz stereo stream decodes
// at over 100 times real time at 176.4 kHz. More threads would only
// shorten the wait after a seek, while the library decodes the run of
// super-frames (some 4 MiB of output) that holds the target, and would
// take cores from the rest of the player for it.
DecoderHandle openDecoder(PadReader& reader, OutputChoice choice, zolf_status& status)
{
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    options.factor = static_cast<int>(choice.factor);
    options.output_bits = choice.outputBits;
    options.threads = 1;
    return DecoderHandle(zolf_decoder_open_io(&readerIo<PadReader>, &reader, &options, &status));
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
