/*
 * Settles the thread count from the stream's header and opens the parallel decoder with it, so
 * that commands get either a working decoder or an error to show.
 */
#include "cli/stream_decoders.h"

#include "cli/cli_error.h"
#include "decoding/thread_count.h"

namespace zolfcli {

std::unique_ptr<zolf::ParallelDecoder> openStreamDecoders(const StreamFacts& facts, std::uint32_t upsampleFactor,
                                                          int outputBits, unsigned requestedThreads)
{
    const unsigned threads = zolf::decoderThreadsFor(facts.header, upsampleFactor, outputBits, requestedThreads);
    try {
        return std::make_unique<zolf::ParallelDecoder>(facts.file, facts.header, upsampleFactor, outputBits, threads);
    } catch (const zolf::DecoderRefused& refused) {
        // The refusal carries only the reason; the file's display name is added here.
        throw inputError(displayName(facts.file) + ": " + refused.what());
    }
}

} // namespace zolfcli
