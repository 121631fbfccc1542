#pragma once

#include <cstdint>

#include <libaudcore/tuple.h>

#include "zolf/zolf.h"

namespace zolfaud {

// What Audacious shows of a stream: its tags in the fields Audacious has
// for them, its length, and the format as it plays (channels, the rate it
// is rendered at, the file's bitrate). `fileBytes` < 0 when unknown.
void fillTuple(Tuple& tuple, const zolf_decoder* decoder, const zolf_stream_info& info, int64_t fileBytes);

} // namespace zolfaud
