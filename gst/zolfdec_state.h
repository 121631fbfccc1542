#pragma once

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "decoding/stream_decoder.h"
#include "gst/pad_byte_source.h"
#include "stream/stream_header.h"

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
    bool open = false;
    gint rate = 0;
    std::uint64_t totalSamples = 0;
};

// The output the decoder was opened for.
struct OutputChoice {
    std::uint32_t factor = 0;
    int outputBits = 0;
};

// Everything zolfdec keeps about the stream it plays. The streaming thread
// owns it; a seek changes it only while it holds the sink pad's stream lock,
// which the streaming thread holds for each turn of its loop.
struct DecoderState {
    OutputRequest request;

    std::shared_ptr<PadByteSource> source;
    StreamHeader header;
    std::unique_ptr<zolf::StreamDecoder> decoder;
    OutputChoice output;
    GstAudioInfo info{};
    GstBufferPool* pool = nullptr;

    GstSegment segment{};
    guint32 segmentSeqnum = GST_SEQNUM_INVALID;
    std::uint64_t nextSuperFrame = 0;
    // Output before this time is dropped: the target of an accurate seek.
    GstClockTime clipBefore = 0;
    // Renegotiations in a row that downstream refused the caps of.
    int refusedRenegotiations = 0;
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
};

} // namespace zolfgst
