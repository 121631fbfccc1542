#pragma once

#include <cstdint>
#include <memory>

#include "cli/stream_facts.h"
#include "decoding/parallel_decoder.h"

namespace zolfcli {

// The decoders a command reads the stream with: `requestedThreads` of them
// (0: one per core) within the limits of zolf::decoderThreadsFor. Throws an
// input error naming the file and the reason when none can be opened.
std::unique_ptr<zolf::ParallelDecoder> openStreamDecoders(const StreamFacts& facts, std::uint32_t upsampleFactor,
                                                          int outputBits, unsigned requestedThreads);

} // namespace zolfcli
