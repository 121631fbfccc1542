#pragma once

#include "encoder/audio_input.h"
#include "encoder/encode_error.h"
#include "encoder/stream_layout.h"
#include "zolf/zolf.h"

namespace zolfapi {

// A caller's format and options as the encoder takes them, and the stream
// they plan.
struct EncodePlan {
    ZOLFencoding::AudioFormat format;
    ZOLFencoding::EncodeSettings settings;
    ZOLFencoding::StreamLayout layout;
    int bits = 0; // the caller's, to which float samples are rounded
};

// Everything an encoder checks before it creates its output: the caller's
// numbers, then the stream they plan. ZOLF_OK with `plan` filled, or the
// status, recorded for zolf_last_error. `options` may be null for the
// defaults. Throws nothing.
zolf_status planEncoding(const zolf_audio_format* format, const zolf_encode_options* options,
                         EncodePlan& plan) noexcept;

// The status that names what an encoder refused: the input, the output, or
// the setting at fault.
zolf_status statusOf(const ZOLFencoding::EncodeError& error);

// Records the refusal for zolf_last_error (and, for a setting, its
// complaint) and returns its status.
zolf_status failWith(const ZOLFencoding::EncodeError& error);

} // namespace zolfapi
