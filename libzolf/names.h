#pragma once

#include "stream/stream_header.h"
#include "zolf/zolf.h"

namespace zolfapi {

// The mixer a decoder of the stream builds from its words.
zolf_mixer mixerOf(const StreamHeader& header);

} // namespace zolfapi
