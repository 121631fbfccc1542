/*
 * Settles the output and brings decoder, caps and buffer pool in line with it. negotiateOutput
 * tests pairs of factor and width against downstream's caps, opens a decoder for the winner,
 * publishes the facts that seeks and queries read, sends the caps and makes the pool. The decoder
 * must come before the facts and the pool, which take their length and buffer size from it. The
 * header must have been read and the source pad added beforehand.
 */
#include "gst/zolfdec_negotiation.h"

#include <exception>
#include <memory>
#include <string>

#include "format/zolf_words.h"
#include "gst/output_choice.h"
#include "gst/zolfdec_state.h"

#define GST_CAT_DEFAULT zolfgst::zolfdec_debug

namespace zolfgst {

namespace {

// A factor and width together with the audio info built from them, so that the chosen pair need
// not be described again.
struct Candidate {
    OutputChoice choice;
    GstAudioInfo info;
};

// Works on a copy taken under the lock, so a property set meanwhile cannot change the request
// halfway through a negotiation.
OutputRequest currentRequest(GstZolfDec* self)
{
    GST_OBJECT_LOCK(self);
    const OutputRequest request = self->state->request;
    GST_OBJECT_UNLOCK(self);
    return request;
}

// The first candidate whose caps downstream accepts; the most preferred
// when downstream accepts none.
bool chooseOutput(GstZolfDec* self, Candidate& chosen, bool& accepted)
{
    DecoderState& state = *self->state;
    std::string refusal;
    const auto factors = candidateFactors(state.header.sampleRate, currentRequest(self), refusal);
    // No factor meets the properties, for instance a rate of 48000 on a 44100 Hz stream.
    if (factors.empty()) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("Cannot decode at the asked output"), ("%s", refusal.c_str()));
        return false;
    }
    GstCaps* downstream = gst_pad_peer_query_caps(self->srcpad, nullptr);
    GST_DEBUG_OBJECT(self, "downstream accepts %" GST_PTR_FORMAT, downstream);
    bool found = false;
    accepted = false;
    // Every width is tried before the next factor, so the preferred factor wins even at a less
    // preferred width.
    for (const std::uint32_t factor : factors) {
        for (const int bits : candidateWidths(state.header.bitsPerSample)) {
            Candidate candidate{{factor, bits}, {}};
            // A pair that cannot be described as raw audio is skipped; found stays false only if
            // this happens to every pair.
            if (!audioInfoFor(state.header, candidate.choice, candidate.info))
                continue;
            GstCaps* caps = gst_audio_info_to_caps(&candidate.info);
            accepted = caps != nullptr && gst_caps_can_intersect(downstream, caps);
            if (caps != nullptr)
                gst_caps_unref(caps);
            // The first describable pair is kept as a fallback and replaced only by an accepted
            // one. The caller can thus tell a stream with no describable output, where this
            // returns false, from a downstream that accepts none, where accepted stays false.
            if (!found || accepted) {
                chosen = candidate;
                found = true;
            }
            if (accepted)
                break;
        }
        if (accepted)
            break;
    }
    gst_caps_unref(downstream);
    if (!found)
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("This stream's output cannot be described as raw audio"),
                          ("%u channels of %d bits", state.header.zolfWords[zolf::channelCountWord], state.header.bitsPerSample));
    return found;
}

bool sameOutput(OutputChoice a, OutputChoice b) { return a.factor == b.factor && a.outputBits == b.outputBits; }

// The new decoder goes on at the same super-frame, whose start is the same
// time at every factor.
bool openDecoderFor(GstZolfDec* self, OutputChoice choice)
{
    DecoderState& state = *self->state;
    try {
        // Built aside and moved in only after the constructor and the seek have returned, so an
        // exception leaves the previous decoder and output in place.
        auto decoder = std::make_unique<zolf::StreamDecoder>(state.source, state.header, choice.factor,
                                                             choice.outputBits);
        decoder->seekToSuperFrame(state.nextSuperFrame);
        state.decoder = std::move(decoder);
        state.output = choice;
        // The tags name the rendered rate, which a new factor changes, so they are due again.
        state.tagsSent = false;
        return true;
    } catch (const std::exception& e) {
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("Cannot decode this ZOLF stream: %s", e.what()), (nullptr));
        return false;
    }
}

// Buffers of one whole super-frame, the most one push carries.
bool makePool(GstZolfDec* self, GstCaps* caps)
{
    DecoderState& state = *self->state;
    state.releasePool();
    state.pool = gst_buffer_pool_new();
    GstStructure* config = gst_buffer_pool_get_config(state.pool);
    // At least two buffers and, with 0, no upper limit: a downstream that holds on to buffers does
    // not make the pool run out.
    gst_buffer_pool_config_set_params(config, caps, state.decoder->superFrameBytes(), 2, 0);
    // Setting the configuration takes over the structure, even on failure, so it is not freed
    // here.
    if (!gst_buffer_pool_set_config(state.pool, config) || !gst_buffer_pool_set_active(state.pool, TRUE)) {
        GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, ("Cannot allocate output buffers"),
                          ("a pool of %u-byte buffers", state.decoder->superFrameBytes()));
        state.releasePool();
        return false;
    }
    return true;
}

} // namespace

// Asked again for the same output (a sink linked, a reconfigure), the
// decoder and the pool are kept and only the caps are sent again.
bool negotiateOutput(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    Candidate chosen{};
    bool accepted = false;
    if (!chooseOutput(self, chosen, accepted))
        return false;
    if (!accepted) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("Downstream accepts none of this stream's outputs"),
                          ("the stream renders at %u Hz times 2^k", state.header.sampleRate));
        return false;
    }
    // Without a pool no earlier negotiation was completed, so the output counts as changed even if
    // the choice equals the stored one.
    const bool unchanged = state.pool != nullptr && sameOutput(state.output, chosen.choice);
    if (!unchanged && !openDecoderFor(self, chosen.choice))
        return false;
    state.info = chosen.info;
    GST_OBJECT_LOCK(self);
    // Replaced as a whole under the lock, so that a reader never pairs the rate of one output with
    // the sample count of another.
    state.facts = StreamFacts{true, state.info.rate, state.decoder->totalSamples()};
    GST_OBJECT_UNLOCK(self);
    GstCaps* caps = gst_audio_info_to_caps(&state.info);
    GST_INFO_OBJECT(self, "output %" GST_PTR_FORMAT, caps);
    gst_pad_set_caps(self->srcpad, caps);
    const bool pooled = unchanged || makePool(self, caps);
    gst_caps_unref(caps);
    return pooled;
}

} // namespace zolfgst
