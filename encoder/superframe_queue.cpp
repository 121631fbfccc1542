/*
 * Passes super-frames through a ring of slots under one mutex, with three running counters that
 * pick a slot by their remainder. Submitting and putting wake whoever waits on the shared
 * condition, be it a worker or the collector, hence notify_all throughout.
 */
#include "encoder/superframe_queue.h"

namespace ZOLFencoding {

bool SuperFrameQueue::hasRoom() const
{
    std::lock_guard lock(mutex);
    return submitted - collected < slots.size();
}

// Call only after hasRoom: with four slots, index 5 reuses slot 1, which must have been collected.
void SuperFrameQueue::submit(std::unique_ptr<SuperFrameSource> source)
{
    std::lock_guard lock(mutex);
    Slot& slot = slots[submitted % slots.size()];
    slot.coded.source = std::move(source);
    ++submitted;
    changed.notify_all();
}

SuperFrameQueue::Coded SuperFrameQueue::collect()
{
    std::unique_lock lock(mutex);
    Slot& slot = slots[collected % slots.size()];
    changed.wait(lock, [&] { return slot.ready || failure; });
    // A failure wins even over a ready slot, and stays set for later calls.
    if (failure)
        std::rethrow_exception(failure);
    Coded coded = std::move(slot.coded);
    // Clearing ready makes the slot's next super-frame wait for its own put.
    slot = Slot{};
    ++collected;
    return coded;
}

std::optional<std::pair<std::uint64_t, const SuperFrameSource*>> SuperFrameQueue::take()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return stopped || taken < submitted; });
    if (stopped)
        return std::nullopt;
    const std::uint64_t index = taken++;
    // The pointer holds until this index is put, since collect waits for that before moving the
    // source out.
    return std::pair(index, slots[index % slots.size()].coded.source.get());
}

void SuperFrameQueue::put(std::uint64_t index, std::vector<std::uint8_t> bytes, const SuperFrameStats& stats)
{
    std::lock_guard lock(mutex);
    Slot& slot = slots[index % slots.size()];
    slot.coded.bytes = std::move(bytes);
    slot.coded.stats = stats;
    slot.ready = true;
    changed.notify_all();
}

void SuperFrameQueue::fail(std::exception_ptr error)
{
    std::lock_guard lock(mutex);
    if (!failure)
        failure = error;
    stopped = true;
    changed.notify_all();
}

void SuperFrameQueue::stop()
{
    std::lock_guard lock(mutex);
    stopped = true;
    changed.notify_all();
}

} // namespace ZOLFencoding
