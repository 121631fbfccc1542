#pragma once

#include <cstdint>

#include "stream/stream_header.h"

namespace zolf {

// Decoders together may allocate about this much; a stream with large
// super-frames gets fewer threads, and at least one.
constexpr std::uint64_t decoderMemoryBudget = std::uint64_t{1} << 30;

struct ThreadLimits {
    unsigned requested = 0; // 0: one per core
    unsigned cores = 0;     // what the system reports; 0 when it does not know
    std::uint64_t superFrames = 0;
    std::uint64_t bytesPerDecoder = 0;
};

// How many decoders to run side by side: the requested number or one per
// core, no more than there are super-frames or than the memory budget
// holds, and at least one.
unsigned chooseThreadCount(const ThreadLimits& limits);

// chooseThreadCount for decoding the stream of this header at this factor
// and width on this machine; `requested` 0 asks for one thread per core.
unsigned decoderThreadsFor(const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits,
                           unsigned requested);

} // namespace zolf
