#pragma once

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "pad_io.h"
#include "zolf/zolf.h"

namespace zolfgst {

GST_DEBUG_CATEGORY_EXTERN(zolfdec_debug);

// What the properties ask for; 0 lets negotiation choose. Set from any
// thread under the object lock, read at negotiation.
struct OutputRequest {
    guint factor = 0;
    guint rate = 0;
};

// Stream time of output sample `sample` at `rate`, and back: the first
// sample at or after `time`, so that the time of a sample leads back to it.
GstClockTime timeOfSample(std::uint64_t sample, gint rate);
std::uint64_t sampleAtTime(GstClockTime time, gint rate);

// What queries and seeks from other threads read of the stream, under the
// object lock: they never wait for the streaming thread, which may be
// blocked downstream.
struct StreamFacts {
    // The stream as its header describes it, once the sink pad is active:
    // what caps queries are answered from.
    bool headerRead = false;
    zolf_stream_info stream{};
    // The output chosen at negotiation.
    bool open = false;
    gint rate = 0;
    std::uint64_t totalSamples = 0;
};

// The output the decoder was opened for.
struct OutputChoice {
    guint factor = 0;
    int outputBits = 0;
};

struct DecoderClose {
    void operator()(zolf_decoder* decoder) const { zolf_decoder_close(decoder); }
};
using DecoderHandle = std::unique_ptr<zolf_decoder, DecoderClose>;

// Opens a decoder of the stream `reader` pulls, for `choice` (0 bits: the
// default width); null with the reason in `status` and zolf_last_error().
DecoderHandle openDecoder(PadReader& reader, OutputChoice choice, zolf_status& status);

// Everything zolfdec keeps about the stream it plays. The streaming thread
// owns it; a seek changes it only while it holds the sink pad's stream lock,
// which the streaming thread holds for each turn of its loop.
struct DecoderState {
    OutputRequest request;

    // The decoder's io reads through it, so it lives as long as the decoder.
    std::unique_ptr<PadReader> reader;
    // The stream as the decoder opened when the sink pad was activated
    // sees it: at factor 1 and the default width, with the factors and
    // widths it renders at.
    zolf_stream_info stream{};
    // The decoder of the chosen output, and what it delivers; null before
    // negotiation, and after a read was cut short by a flush, so that the
    // next turn opens it again rather than meet the failed read again.
    DecoderHandle decoder;
    zolf_stream_info decoded{};
    OutputChoice output;
    GstAudioInfo info{};
    GstBufferPool* pool = nullptr;

    GstSegment segment{};
    guint32 segmentSeqnum = GST_SEQNUM_INVALID;
    // The output sample the next push starts at, at info.rate.
    std::uint64_t nextSample = 0;
    // Renegotiations in a row that downstream refused the caps of.
    int refusedRenegotiations = 0;
    // This run's first turn waited for a parent plugging the element.
    bool pluggingWaited = false;
    // Stream-start was pushed in this run.
    bool streamStarted = false;
    bool needSegment = true;
    bool discont = true;
    bool tagsSent = false;

    // The end of what was pushed last, for position queries from any thread.
    std::atomic<GstClockTime> position{0};
    StreamFacts facts;

    DecoderState();
    ~DecoderState();
    DecoderState(const DecoderState&) = delete;
    DecoderState& operator=(const DecoderState&) = delete;

    // Back to no stream, for a fresh start.
    void reset();
    void releasePool();

    bool isOpen() const { return decoder != nullptr; }
    // At the chosen rate.
    GstClockTime timeOf(std::uint64_t sample) const { return timeOfSample(sample, info.rate); }
    std::uint64_t sampleAt(GstClockTime time) const { return sampleAtTime(time, info.rate); }
    std::uint64_t bytesPerFrame() const { return static_cast<std::uint64_t>(GST_AUDIO_INFO_BPF(&info)); }
    // Output samples a push carries at most: one super-frame's.
    std::uint64_t superFrameSamples() const { return static_cast<std::uint64_t>(decoded.frames_per_super_frame); }
    std::uint64_t totalSamples() const { return static_cast<std::uint64_t>(decoded.frames); }
};

} // namespace zolfgst
