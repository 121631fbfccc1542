#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "decoding/indexed_decoder.h"
#include "stream/stream_header.h"
#include "superframe/decode_fault.h"

namespace zolf {

// Decodes runs of super-frames of one stream with several decoders, each on
// a thread of its own (the calling thread drives the first). Super-frames
// do not depend on each other, so every super-frame's bytes are exactly
// those one decoder reading the stream from its start delivers.
class ParallelDecoder {
public:
    // Opens `threads` decoders of `file`, whose parsed header is `header`,
    // at least one; throws DecoderRefused when they cannot be opened.
    ParallelDecoder(const std::filesystem::path& file, const StreamHeader& header, std::uint32_t upsampleFactor,
                    int outputBits, unsigned threads);
    // The same for a stream read through `source`, which every decoder
    // shares: its reads may come from several threads at once.
    ParallelDecoder(const std::shared_ptr<platform::ByteSource>& source, const StreamHeader& header,
                    std::uint32_t upsampleFactor, int outputBits, unsigned threads);
    ~ParallelDecoder();
    ParallelDecoder(const ParallelDecoder&) = delete;
    ParallelDecoder& operator=(const ParallelDecoder&) = delete;

    // The output format and super-frame geometry, the same for every decoder.
    const OutputGeometry& geometry() const { return workers.front().decoder->geometry(); }
    unsigned threadCount() const { return static_cast<unsigned>(workers.size()); }

    // Decodes super-frames first ... first + count - 1: super-frame
    // first + i into destination + i x superFrameBytes() (or nowhere, when
    // destination is null) and its fault, none when it decoded, into
    // faults[i].
    void decodeRun(std::uint64_t first, std::uint64_t count, std::uint8_t* destination,
                   ZOLFover::DecodeFault* faults);

private:
    struct Run;
    struct Worker {
        std::unique_ptr<IndexedDecoder> decoder;
        std::unique_ptr<std::uint8_t[]> discard; // destination when the caller gives none
    };

    // Opens `threads` decoders made by `open`, at least one, and starts
    // the threads of all but the first.
    template <typename OpenDecoder>
    void start(unsigned threads, const OpenDecoder& open);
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

} // namespace zolf
