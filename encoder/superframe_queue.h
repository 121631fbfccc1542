#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "encoder/source_feed.h"
#include "encoder/superframe_encoder.h"

namespace ZOLFencoding {

// Super-frames on their way from the reader through the coding threads to
// the writer: the calling thread submits sources in stream order and
// collects the coded super-frames in the same order; workers take sources
// and put back their bytes. At most `window` super-frames are on the way.
//
// A render's or a master's source has what a whole-stream resampling would
// give made before it is coded (SourceTargets): any thread that would
// otherwise wait, a worker or the one collecting, makes that for the
// oldest source not yet taken in hand, so that this work, too, is spread
// over every core.
class SuperFrameQueue {
public:
    struct Coded {
        std::unique_ptr<SuperFrameSource> source;
        std::vector<std::uint8_t> bytes;
        SuperFrameStats stats;
    };
    explicit SuperFrameQueue(std::size_t window) : slots(window) {}

    // Whether another source can be submitted without waiting.
    bool hasRoom() const;
    void submit(std::unique_ptr<SuperFrameSource> source);
    // Waits for the oldest submitted super-frame to be coded, making
    // targets meanwhile; rethrows a worker's failure.
    Coded collect();

    // For a worker: the next source to code, or nothing once stopped. The
    // source stays in place until its super-frame is collected.
    std::optional<std::pair<std::uint64_t, const SuperFrameSource*>> take();
    void put(std::uint64_t index, std::vector<std::uint8_t> bytes, const SuperFrameStats& stats);
    void fail(std::exception_ptr error);
    void stop();

private:
    struct Slot {
        Coded coded;
        bool prepared = false;
        bool ready = false;
    };

    bool prepareOne(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots;
    std::uint64_t submitted = 0;
    std::uint64_t claimed = 0; // sources below this are prepared or being prepared
    std::uint64_t taken = 0;
    std::uint64_t collected = 0;
    bool stopped = false;
    std::exception_ptr failure;
};

} // namespace ZOLFencoding
