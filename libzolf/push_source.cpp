/*
 * Passes frames from a pushing thread to a reading thread through a ring buffer. `pushed` and
 * `taken` only grow: their difference is the number of frames held, and each modulo the capacity
 * is a place in the ring. One mutex guards the ring and the counts, and one condition variable
 * wakes whichever side is waiting.
 */
#include "libzolf/push_source.h"

#include <algorithm>

namespace zolfapi {

// At least one channel and one frame, so the ring is not empty and the modulo never divides by
// zero.
PushSource::PushSource(const ZOLFencoding::AudioFormat& format, std::uint64_t frames, std::uint64_t windowFrames)
    : description(format), stated(frames), channels(static_cast<std::size_t>(std::max(format.channels, 1))),
      capacityFrames(static_cast<std::size_t>(std::max<std::uint64_t>(windowFrames, 1)))
{
    ring.resize(capacityFrames * channels);
}

std::uint64_t PushSource::read(std::int32_t* destination, std::uint64_t count)
{
    std::uint64_t done = 0;
    std::unique_lock lock(mutex);
    while (done < count) {
        // After a stop, frames still in the ring are handed out before the read ends short.
        changed.wait(lock, [&] { return stopped || pushed > taken || pushed == stated; });
        if (pushed == taken)
            break; // stopped, or every stated frame has been read
        const std::uint64_t at = taken % capacityFrames;
        // The last limit stops the copy at the ring's end. With capacity 8, taken 6, pushed 11 and
        // count 5, it copies 2 frames, then 3 from place 0.
        const std::uint64_t n = std::min({count - done, pushed - taken, capacityFrames - at});
        std::copy_n(ring.begin() + static_cast<std::ptrdiff_t>(at * channels), n * channels,
                    destination + done * channels);
        taken += n;
        done += n;
        changed.notify_all();
    }
    return done;
}

bool PushSource::push(const std::int32_t* interleaved, std::uint64_t frames)
{
    std::uint64_t done = 0;
    std::unique_lock lock(mutex);
    while (done < frames) {
        changed.wait(lock, [&] { return stopped || pushed - taken < capacityFrames; });
        if (stopped)
            return false;
        const std::uint64_t at = pushed % capacityFrames;
        const std::uint64_t n = std::min({frames - done, capacityFrames - (pushed - taken), capacityFrames - at});
        std::copy_n(interleaved + done * channels, n * channels,
                    ring.begin() + static_cast<std::ptrdiff_t>(at * channels));
        pushed += n;
        done += n;
        changed.notify_all();
    }
    return true;
}

std::uint64_t PushSource::clippedSamples() const
{
    std::lock_guard lock(mutex);
    return clipped;
}

void PushSource::addClipped(std::uint64_t samples)
{
    std::lock_guard lock(mutex);
    clipped += samples;
}

void PushSource::setTags(std::vector<zolf::Tag> tags)
{
    std::lock_guard lock(mutex);
    description.tags = std::move(tags);
}

void PushSource::stop()
{
    {
        // Set under the lock, so a side that has just tested its condition cannot go to sleep and
        // miss the wake-up.
        std::lock_guard lock(mutex);
        stopped = true;
    }
    changed.notify_all();
}

} // namespace zolfapi
