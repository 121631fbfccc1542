/*
 * Passes super-frames through a ring of slots under one mutex. A slot is filled by submit, marked
 * prepared, handed out by take, marked ready by put and emptied by collect. The counters only grow
 * and pick a slot modulo the window, so collect keeps stream order even when workers put results
 * back out of order.
 */
#include "encoder/superframe_queue.h"

#include <algorithm>

namespace ZOLFencoding {

bool SuperFrameQueue::hasRoom() const
{
    std::lock_guard lock(mutex);
    return submitted - collected < slots.size();
}

// Call only while hasRoom() is true: the slot is filled without checking that it is free.
void SuperFrameQueue::submit(std::unique_ptr<SuperFrameSource> source)
{
    std::lock_guard lock(mutex);
    Slot& slot = slots[submitted % slots.size()];
    slot.coded.source = std::move(source);
    slot.prepared = slot.coded.source->targets == nullptr;
    ++submitted;
    changed.notify_all();
}

// Makes the oldest target no thread has taken in hand, the lock released
// meanwhile; false when there is none.
bool SuperFrameQueue::prepareOne(std::unique_lock<std::mutex>& lock)
{
    // Sources that needed nothing may have been collected already.
    claimed = std::max(claimed, collected);
    // Steps over sources submitted without targets. Collected slots are reset to unprepared, so an
    // index below collected would look like work.
    while (claimed < submitted && slots[claimed % slots.size()].prepared)
        ++claimed;
    if (claimed == submitted || stopped)
        return false;
    Slot& slot = slots[claimed % slots.size()];
    ++claimed;
    // The slot stays in place while unlocked: it cannot be taken, and so not collected, until
    // prepared is set.
    lock.unlock();
    SuperFrameSource& source = *slot.coded.source;
    source.targets->make(source);
    lock.lock();
    slot.prepared = true;
    changed.notify_all();
    return true;
}

SuperFrameQueue::Coded SuperFrameQueue::collect()
{
    std::unique_lock lock(mutex);
    Slot& slot = slots[collected % slots.size()];
    for (;;) {
        if (failure)
            std::rethrow_exception(failure);
        if (slot.ready)
            break;
        // After prepareOne returns true the lock has been released meanwhile, so the conditions
        // are checked again before waiting.
        if (!prepareOne(lock))
            changed.wait(lock);
    }
    Coded coded = std::move(slot.coded);
    // Clears ready, which submit does not; otherwise the slot's next source would pass for coded.
    slot = Slot{};
    ++collected;
    return coded;
}

std::optional<std::pair<std::uint64_t, const SuperFrameSource*>> SuperFrameQueue::take()
{
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopped)
            return std::nullopt;
        if (taken < submitted && slots[taken % slots.size()].prepared)
            break;
        if (!prepareOne(lock))
            changed.wait(lock);
    }
    const std::uint64_t index = taken++;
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
