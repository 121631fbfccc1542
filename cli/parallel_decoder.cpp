/*
 * Decodes a run of super-frames on several threads at once. decodeRun publishes a Run under the
 * mutex, raises the generation and wakes the threads waiting in serve; the caller and those
 * threads then all go through work, which hands out indices from one atomic counter. The mutex
 * guards the hand-over and the end of a run, and the Run's atomics carry what happens between.
 * There is one current run, so two threads must not call decodeRun at the same time. The functions
 * before the class settle how many decoders to open.
 */
#include "cli/parallel_decoder.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace zolfcli {

namespace {

// More threads than this buy nothing but memory.
constexpr std::uint64_t maxThreads = 256;

// Lowers `value` to `candidate` unless it is lower already.
void lowerTo(std::atomic<std::uint64_t>& value, std::uint64_t candidate)
{
    std::uint64_t seen = value.load();
    // A failed exchange reloads `seen`, so each turn compares with the newest value and a
    // concurrent lower one is never overwritten.
    while (candidate < seen && !value.compare_exchange_weak(seen, candidate)) {
    }
}

} // namespace

unsigned availableCores()
{
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned chooseThreadCount(const ThreadLimits& limits)
{
    if (!limits.everySuperFrameSeekable)
        return 1;
    std::uint64_t count = limits.requested != 0 ? limits.requested : std::max(1u, limits.cores);
    count = std::min({count, limits.superFrames, maxThreads});
    // A size of 0 must not reach the division. At 300 MiB per decoder the 1 GiB budget gives 3
    // threads; a decoder larger than the budget gives 0, which the last line raises to 1.
    if (limits.bytesPerDecoder > 0)
        count = std::min(count, decoderMemoryBudget / limits.bytesPerDecoder);
    return static_cast<unsigned>(std::max<std::uint64_t>(count, 1));
}

unsigned decoderThreadsFor(const StreamFacts& facts, std::uint32_t upsampleFactor, int outputBits,
                           unsigned requested)
{
    ThreadLimits limits;
    limits.requested = requested;
    limits.cores = availableCores();
    limits.superFrames = facts.superFrameCount;
    limits.bytesPerDecoder = decoderStorageBytes(facts, upsampleFactor, outputBits);
    // The last start is the furthest seek, so if it can be reached, all earlier ones can. It
    // counts output samples: 10 super-frames of 1000 samples at factor 2 give 9 x 1000 x 2 =
    // 18000.
    const std::uint64_t lastStart =
        facts.superFrameCount == 0 ? 0 : (facts.superFrameCount - 1) * facts.samplesPerSuperFrame * upsampleFactor;
    limits.everySuperFrameSeekable = StreamDecoder::seekReaches(lastStart);
    return chooseThreadCount(limits);
}

// Lives on the stack of decodeRun, so threads may use it only until they have counted themselves
// out of `busy`.
struct ParallelDecoder::Run {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::uint8_t* destination = nullptr;
    ZOLFover::DecodeFault* faults = nullptr;
    // The next super-frame of the run to be taken, counted from `first`.
    std::atomic<std::uint64_t> next{0};
    // The first super-frame of the run that no decoder could reach.
    std::atomic<std::uint64_t> unreachableFrom{std::numeric_limits<std::uint64_t>::max()};
};

ParallelDecoder::ParallelDecoder(const StreamFacts& facts, std::uint32_t upsampleFactor, int outputBits,
                                 unsigned threadCount)
{
    const unsigned count = std::max(threadCount, 1u);
    workers.resize(count);
    for (Worker& worker : workers)
        worker.decoder = std::make_unique<StreamDecoder>(facts, upsampleFactor, outputBits);
    // A thread the system refuses leaves its share to the others.
    try {
        for (unsigned i = 1; i < count; ++i)
            threads.emplace_back(&ParallelDecoder::serve, this, i);
    } catch (const std::system_error&) {
    }
    // Threads start in index order, so those that exist own workers 1 to threads.size(). Shrinking
    // drops the decoders without a thread and moves none of the others.
    workers.resize(threads.size() + 1);
}

ParallelDecoder::~ParallelDecoder()
{
    {
        // Set under the mutex, so a thread between testing its condition and falling asleep cannot
        // miss the wake-up.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

std::uint64_t ParallelDecoder::decodeRun(std::uint64_t first, std::uint64_t count, std::uint8_t* destination,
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
        // A new Run may lie at the address of the previous one, so threads recognise new work by
        // the generation, not by the pointer. `busy` leaves out the calling thread.
        ++generation;
        busy = static_cast<unsigned>(threads.size());
    }
    changed.notify_all();
    std::exception_ptr own;
    try {
        work(workers.front(), run);
    } catch (...) {
        // Held back for now: leaving here would destroy `run` while other threads still work on
        // it.
        own = std::current_exception();
    }
    std::exception_ptr theirs;
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return busy == 0; });
        current = nullptr;
        // Taking the failure out also clears it, so that the next run does not report it again.
        theirs = std::exchange(failure, nullptr);
    }
    if (own)
        std::rethrow_exception(own);
    if (theirs)
        std::rethrow_exception(theirs);
    // Without an unreachable super-frame the limit is still the maximum and `count` is returned;
    // with count 10 and the lowest unreachable index 7, the result is 7.
    return std::min(run.unreachableFrom.load(), count);
}

// Takes super-frames of the run until none is left. A decoder reads on
// from where it stopped and seeks only when its next super-frame is not the
// one it took; after a failure it stays at the failed super-frame.
void ParallelDecoder::work(Worker& worker, Run& run)
{
    const std::uint32_t bytes = worker.decoder->superFrameBytes();
    for (;;) {
        // Each index goes to one worker. The counter ends above `count`, because every worker that
        // finds nothing left has raised it once more.
        const std::uint64_t i = run.next.fetch_add(1);
        if (i >= run.count || i >= run.unreachableFrom.load())
            return;
        const std::uint64_t k = run.first + i;
        // A worker that decoded super-frame 4 expects 5; if it draws 7 because others took 5 and
        // 6, it must seek.
        if (worker.nextSuperFrame != k && !worker.decoder->seekToSuperFrame(k)) {
            lowerTo(run.unreachableFrom, i);
            return;
        }
        std::uint8_t* target = run.destination != nullptr ? run.destination + i * bytes : nullptr;
        if (target == nullptr) {
            if (!worker.discard)
                worker.discard = std::make_unique<std::uint8_t[]>(bytes);
            target = worker.discard.get();
        }
        const bool decoded = worker.decoder->decodeNext(target, run.faults[i]);
        worker.nextSuperFrame = decoded ? k + 1 : k;
    }
}

void ParallelDecoder::serve(unsigned index)
{
    // Equals the initial generation, so a thread sleeps until the first run, yet one that starts
    // late still sees that run.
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
            // An exception that left the thread function would end the process; decodeRun rethrows
            // it on the calling thread instead.
            caught = std::current_exception();
        }
        std::lock_guard lock(mutex);
        if (caught && !failure)
            failure = caught;
        // The last thread to finish wakes decodeRun. Idle threads wake too, find their generation
        // unchanged and sleep again.
        if (--busy == 0)
            changed.notify_all();
    }
}

} // namespace zolfcli
