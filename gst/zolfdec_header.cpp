#include "zolfdec_header.h"

#include <string>

#include "zolfdec_state.h"

#define GST_CAT_DEFAULT zolfgst::zolfdec_debug

namespace zolfgst {

namespace {

// What is not a ZOLF stream is told apart from a ZOLF stream the library
// cannot decode, whose reason is named before any output is described.
void reportRefusal(GstZolfDec* self, zolf_status status, const std::string& detail)
{
    if (status == ZOLF_ERROR_NOT_ZOLF) {
        GST_ELEMENT_ERROR(self, STREAM, WRONG_TYPE, ("Not a complete ZOLF stream"), ("%s", detail.c_str()));
        return;
    }
    GST_ELEMENT_ERROR(self, STREAM, DECODE, ("Cannot decode this ZOLF stream: %s", zolf_status_string(status)),
                      ("%s", detail.c_str()));
}

} // namespace

bool readStreamHeader(GstZolfDec* self)
{
    DecoderState& state = *self->state;
    state.reader = std::make_unique<PadReader>(self->sinkpad);
    zolf_status status = ZOLF_OK;
    DecoderHandle decoder = openDecoder(*state.reader, OutputChoice{1, 0}, status);
    if (decoder == nullptr) {
        reportRefusal(self, status, zolf_last_error());
        return false;
    }
    zolf_decoder_info(decoder.get(), &state.stream);
    GST_OBJECT_LOCK(self);
    state.facts.headerRead = true;
    state.facts.stream = state.stream;
    GST_OBJECT_UNLOCK(self);
    GST_DEBUG_OBJECT(self, "a ZOLF stream of %d Hz, %d bits, rendered up to factor %d", state.stream.base_rate,
                     state.stream.stream_bits, state.stream.max_factor);
    return true;
}

} // namespace zolfgst
