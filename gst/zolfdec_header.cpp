/*
 * Reads the stream's header through the sink pad and refuses what cannot be decoded.
 * readStreamHeader leaves the byte source and the parsed header in the element's state, where
 * negotiation later takes them to open the decoder; none is built here.
 */
#include "gst/zolfdec_header.h"

#include <memory>
#include <string_view>

#include "format/output_defaults.h"
#include "gst/zolfdec_state.h"
#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/stream_parser.h"

#define GST_CAT_DEFAULT zolfgst::zolfdec_debug

namespace zolfgst {

namespace {

// The core's own refusal, named before any output is described.
zolf::OpenFault coreRefusal(const StreamHeader& header)
{
    const int bits = header.bitsPerSample;
    // Zero bytes means that this width has no output, so the geometry is not worth checking.
    const std::uint32_t outputBytes = zolf::outputBytesPerSample(bits, zolf::defaultOutputBits(bits));
    if (outputBytes == 0)
        return zolf::OpenFault::unsupportedSampleWidth;
    // The factor is not chosen yet, so the check uses 1; openDecoderFor later builds the decoder
    // with the negotiated factor.
    return zolf::checkDecoderGeometry(header, zolf::decoderParametersFor(header, 1, bits), outputBytes);
}

} // namespace

bool readStreamHeader(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    state.source = std::make_shared<PadByteSource>(self->sinkpad);
    platform::File file;
    file.open(state.source);
    state.header = parseStreamHeader(file);
    if (state.header.valid != 1) {
        GST_ELEMENT_ERROR(self, STREAM, WRONG_TYPE, ("Not a complete ZOLF stream"),
                          ("the RIFF/WAVE walk found no ZOLF, MAP and FIND chunks in their places"));
        return false;
    }
    const zolf::OpenFault refusal = coreRefusal(state.header);
    if (refusal != zolf::OpenFault::none) {
        const std::string_view reason = zolf::describeOpenFault(refusal);
        GST_ELEMENT_ERROR(self, STREAM, DECODE,
                          ("Cannot decode this ZOLF stream: %.*s", static_cast<int>(reason.size()), reason.data()),
                          (nullptr));
        return false;
    }
    GST_DEBUG_OBJECT(self, "a ZOLF stream of %u Hz, %u bits", state.header.sampleRate, state.header.bitsPerSample);
    return true;
}

} // namespace zolfgst
