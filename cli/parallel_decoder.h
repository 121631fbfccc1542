#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/stream_decoder.h"
#include "cli/stream_facts.h"
#include "superframe/decode_fault.h"

namespace zolfcli {

// Decoders together may allocate about this much; a stream with large
// super-frames gets fewer threads, and at least one.
constexpr std::uint64_t decoderMemoryBudget = std::uint64_t{1} << 30;

struct ThreadLimits {
    unsigned requested = 0; // 0: one per core
    unsigned cores = 0;     // what the system reports; 0 when it does not know
    std::uint64_t superFrames = 0;
    std::uint64_t bytesPerDecoder = 0;
    // Whether a decoder can seek to the start of every super-frame; threads
    // take super-frames out of order, so without that only one reads on.
    bool everySuperFrameSeekable = true;
};

// The cores this process may run on (its affinity mask where the system
// has one), at least one.
unsigned availableCores();

// How many decoders to run side by side: the requested number or one per
// core, no more than there are super-frames or than the memory budget
// holds, and at least one.
unsigned chooseThreadCount(const ThreadLimits& limits);

// chooseThreadCount for decoding this stream at this factor and width on
// this machine; `requested` 0 asks for one thread per core.
unsigned decoderThreadsFor(const StreamFacts& facts, std::uint32_t upsampleFactor, int outputBits,
                           unsigned requested);

// Decodes runs of super-frames of one stream with several decoders, each on
// a thread of its own (the calling thread drives the first). Super-frames
// do not depend on each other, so every super-frame's bytes are exactly
// those one decoder reading the stream from its start delivers.
class ParallelDecoder {
public:
    // Opens `threads` decoders, at least one; throws an input error naming
    // the file when they cannot be opened.
    ParallelDecoder(const StreamFacts& facts, std::uint32_t upsampleFactor, int outputBits, unsigned threads);
    ~ParallelDecoder();
    ParallelDecoder(const ParallelDecoder&) = delete;
    ParallelDecoder& operator=(const ParallelDecoder&) = delete;

    // The output format and super-frame geometry, the same for every decoder.
    const StreamDecoder& geometry() const { return *workers.front().decoder; }
    unsigned threadCount() const { return static_cast<unsigned>(workers.size()); }

    // Decodes super-frames first ... first + count - 1: super-frame
    // first + i into destination + i x superFrameBytes() (or nowhere, when
    // destination is null) and its fault, none when it decoded, into
    // faults[i]. Returns how many of them, from the first on, were reached;
    // fewer than `count` only when a single decoder must seek past a bad
    // super-frame to a position that a seek cannot reach.
    std::uint64_t decodeRun(std::uint64_t first, std::uint64_t count, std::uint8_t* destination,
                            ZOLFover::DecodeFault* faults);

private:
    struct Run;
    struct Worker {
        std::unique_ptr<StreamDecoder> decoder;
        std::unique_ptr<std::uint8_t[]> discard; // destination when the caller gives none
        std::uint64_t nextSuperFrame = 0;        // what the decoder reads next without a seek
    };

    void work(Worker& worker, Run& run);
    void serve(unsigned index);

    std::vector<Worker> workers;
    std::vector<std::thread> threads;

    std::mutex mutex;
    std::condition_variable changed;
    Run* current = nullptr;
    std::uint64_t generation = 0;
    unsigned busy = 0;
    bool stopping = false;
    std::exception_ptr failure;
};

} // namespace zolfcli
