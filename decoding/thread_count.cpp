/*
 * Picks how many decoders run side by side. decoderThreadsFor gathers the limits from the stream
 * header and the machine, and chooseThreadCount takes the smallest that applies, then raises a
 * result of 0 to 1.
 */
#include "decoding/thread_count.h"

#include <algorithm>

#include "format/chunks.h"
#include "format/zolf_words.h"
#include "platform/available_cores.h"
#include "stream/decoder_factory.h"

namespace zolf {

namespace {

// More threads than this buy nothing but memory.
constexpr std::uint64_t maxThreads = 256;

std::uint64_t decoderBytesFor(const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits)
{
    const std::uint32_t outputBytes = outputBytesPerSample(header.bitsPerSample, outputBits);
    const ZOLFover::DecoderParameters parameters =
        decoderParametersFor(header, upsampleFactor, static_cast<std::uint32_t>(header.bitsPerSample));
    return decoderStorageBytes(header, parameters, outputBytes);
}

} // namespace

unsigned chooseThreadCount(const ThreadLimits& limits)
{
    // Only the default depends on the cores: an explicit request may exceed them.
    std::uint64_t count = limits.requested != 0 ? limits.requested : std::max(1u, limits.cores);
    count = std::min({count, limits.superFrames, maxThreads});
    // 0 stands for an unknown size: it sets no memory limit and must not reach the division.
    if (limits.bytesPerDecoder > 0)
        count = std::min(count, decoderMemoryBudget / limits.bytesPerDecoder);
    // An empty stream, or a decoder larger than the whole budget, has brought the count to 0 by
    // here.
    return static_cast<unsigned>(std::max<std::uint64_t>(count, 1));
}

unsigned decoderThreadsFor(const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits,
                           unsigned requested)
{
    const std::uint64_t superFrames =
        wholeSuperFrames(dataFrames(header.dataSize, header.blockAlign), header.zolfWords);
    ThreadLimits limits;
    limits.requested = requested;
    limits.cores = platform::availableCores();
    limits.superFrames = superFrames;
    limits.bytesPerDecoder = decoderBytesFor(header, upsampleFactor, outputBits);
    return chooseThreadCount(limits);
}

} // namespace zolf
