#pragma once

#include <memory>
#include <string>

#include <libaudcore/vfs.h>

#include "settings.h"
#include "zolf/zolf.h"

namespace zolfaud {

struct DecoderClose {
    void operator()(zolf_decoder* decoder) const { zolf_decoder_close(decoder); }
};
using DecoderPtr = std::unique_ptr<zolf_decoder, DecoderClose>;

// How samples leave the decoder and what Audacious is told they are.
enum class SampleRead { Float, S32, Pcm };

struct SampleLayout {
    SampleRead read = SampleRead::Float;
    int audioFormat = 0;    // an FMT_* of libaudcore/audio.h
    int bytesPerSample = 4;
    unsigned char silence = 0; // the byte that fills a silent sample
};

struct OpenedStream {
    DecoderPtr decoder;
    zolf_stream_info info{};
    SampleLayout layout;
};

// Opens the ZOLF stream in `file` as `choice` asks. A factor or rate the
// stream cannot be rendered at gives way to the default rate, with a
// warning when `warn` is set, and a 16-bit choice to the stream's own width
// for 8- and 32-bit streams: a setting made for most files must not stop
// the others from playing. `threads` as zolf_decode_options has them. An
// empty decoder, with `error` saying why, when the stream cannot be opened
// at all. `file` must outlive the decoder.
OpenedStream openStream(VFSFile& file, const OutputChoice& choice, int threads, bool warn, std::string& error);

} // namespace zolfaud
