/*
 * Decodes a run of consecutive super-frames on several threads, the calling one among them, each
 * with its own decoder. start() launches threads that sleep in serve() until decodeRun() publishes
 * a Run under the mutex and raises generation. They then draw indexes from the run's atomic
 * counter in work(), and decodeRun() returns once busy is back to zero. Only one run can be
 * published at a time, so calls to decodeRun() must not overlap.
 */
#include "decoding/parallel_decoder.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace zolf {

struct ParallelDecoder::Run {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::uint8_t* destination = nullptr;
    ZOLFover::DecodeFault* faults = nullptr;
    // The next super-frame of the run to be taken, counted from `first`.
    std::atomic<std::uint64_t> next{0};
};

template <typename OpenDecoder>
void ParallelDecoder::start(unsigned threadCount, const OpenDecoder& open)
{
    const unsigned count = std::max(threadCount, 1u);
    workers.resize(count);
    // Decoders are opened before the first thread starts, so an exception from open() leaves the
    // constructor with no thread to join.
    for (Worker& worker : workers)
        worker.decoder = open();
    // A thread the system refuses leaves its share to the others.
    try {
        for (unsigned i = 1; i < count; ++i)
            threads.emplace_back(&ParallelDecoder::serve, this, i);
    } catch (const std::system_error&) {
    }
    // Drops decoders that got no thread: with threadCount 4 and the second launch refused, threads
    // holds 1 and workers shrinks to 2, the caller's and that thread's.
    workers.resize(threads.size() + 1);
}

ParallelDecoder::ParallelDecoder(const std::filesystem::path& file, const StreamHeader& header,
                                 std::uint32_t upsampleFactor, int outputBits, unsigned threadCount)
{
    start(threadCount, [&] { return std::make_unique<IndexedDecoder>(file, header, upsampleFactor, outputBits); });
}

ParallelDecoder::ParallelDecoder(const std::shared_ptr<platform::ByteSource>& source, const StreamHeader& header,
                                 std::uint32_t upsampleFactor, int outputBits, unsigned threadCount)
{
    start(threadCount, [&] { return std::make_unique<IndexedDecoder>(source, header, upsampleFactor, outputBits); });
}

ParallelDecoder::~ParallelDecoder()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void ParallelDecoder::decodeRun(std::uint64_t first, std::uint64_t count, std::uint8_t* destination,
                                ZOLFover::DecodeFault* faults)
{
    Run run;
    run.first = first;
    run.count = count;
    run.destination = destination;
    run.faults = faults;
    {
        std::lock_guard lock(mutex);
        current = &run;
        ++generation;
        busy = static_cast<unsigned>(threads.size());
    }
    changed.notify_all();
    std::exception_ptr own;
    try {
        work(workers.front(), run);
    } catch (...) {
        own = std::current_exception();
    }
    std::exception_ptr theirs;
    {
        std::unique_lock lock(mutex);
        // The run lives on this stack, so even a failed caller waits here before rethrowing: the
        // threads still hold a pointer to it.
        changed.wait(lock, [this] { return busy == 0; });
        current = nullptr;
        theirs = std::exchange(failure, nullptr);
    }
    if (own)
        std::rethrow_exception(own);
    if (theirs)
        std::rethrow_exception(theirs);
}

// Takes super-frames of the run until none is left, each by its index: a
// decoder goes from one to any other at no cost.
void ParallelDecoder::work(Worker& worker, Run& run)
{
    const std::uint32_t bytes = worker.decoder->geometry().superFrameBytes();
    for (;;) {
        // Each index is handed out once. With first 10 and count 3, i = 2 decodes super-frame 12
        // into the third slot, and a later draw of 3 ends the loop.
        const std::uint64_t i = run.next.fetch_add(1);
        if (i >= run.count)
            return;
        std::uint8_t* target = run.destination != nullptr ? run.destination + i * bytes : nullptr;
        if (target == nullptr) {
            // Left unfilled: a page of it is touched only when decoded into.
            if (!worker.discard)
                worker.discard = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[bytes]);
            target = worker.discard.get();
        }
        run.faults[i] = worker.decoder->decode(run.first + i, target);
    }
}

void ParallelDecoder::serve(unsigned index)
{
    // Starting from 0 lets a thread that first takes the mutex after generation became 1 still
    // join that run.
    std::uint64_t served = 0;
    for (;;) {
        Run* run = nullptr;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopping || generation != served; });
            if (stopping)
                return;
            served = generation;
            run = current;
        }
        std::exception_ptr caught;
        try {
            work(workers[index], *run);
        } catch (...) {
            caught = std::current_exception();
        }
        // The failure is stored under the same lock that lowers busy, so decodeRun() sees it when
        // it wakes; only the first one is kept.
        std::lock_guard lock(mutex);
        if (caught && !failure)
            failure = caught;
        if (--busy == 0)
            changed.notify_all();
    }
}

} // namespace zolf
