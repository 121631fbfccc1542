#pragma once

#include <algorithm>
#include <cstdint>

namespace zolf {

// Decoded super-frames are gathered into runs of about this many bytes.
constexpr std::uint64_t decodeRunBytes = 4 << 20;

// Several threads decode a few super-frames each per run, within this
// many bytes.
constexpr std::uint64_t parallelRunLimit = 256 << 20;

// How many super-frames of `superFrameBytes` (not 0) one ParallelDecoder run
// of `threads` decoders takes: enough for the threads to share, at least one.
inline std::uint64_t superFramesPerRun(std::uint64_t superFrameBytes, unsigned threads)
{
    std::uint64_t count = std::max<std::uint64_t>(1, decodeRunBytes / superFrameBytes);
    if (threads > 1) {
        const std::uint64_t fewEach = 4 * std::uint64_t{threads};
        count = std::max(count, std::min(fewEach, parallelRunLimit / superFrameBytes));
    }
    return std::max<std::uint64_t>(count, 1);
}

} // namespace zolf
