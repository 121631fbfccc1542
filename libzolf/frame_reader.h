#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "decoding/parallel_decoder.h"
#include "superframe/decode_fault.h"
#include "zolf/zolf.h"

namespace zolfapi {

// Serves any run of output frames of a stream from runs of whole decoded
// super-frames: a read or a seek lands on any frame, the super-frames
// around it are decoded as a run by every thread, and a super-frame that
// does not decode stops the read just before it.
class FrameReader {
public:
    explicit FrameReader(std::unique_ptr<zolf::ParallelDecoder> decoders);

    std::uint64_t position() const { return next; }
    zolf_status status() const { return lastStatus; }
    std::int64_t badSuperFrame() const { return bad; }
    const zolf::OutputGeometry& geometry() const { return decoders->geometry(); }

    // Calls deliver(bytes, offset, count) for runs of decoded frames, as
    // the decoder writes them, until `frames` frames from the position on
    // have been delivered, the stream ends or a super-frame fails. Returns
    // the frames delivered, or -1 when a failure came before any.
    template <typename Deliver>
    std::int64_t read(std::uint64_t frames, const Deliver& deliver);

    // False, with ZOLF_ERROR_SEEK, for a frame before the start or past
    // the end.
    bool seek(std::int64_t frame);

private:
    // Makes super-frame `index` available; false with the status set when
    // it did not decode.
    bool reach(std::uint64_t index);
    void decodeRunFrom(std::uint64_t index);

    std::unique_ptr<zolf::ParallelDecoder> decoders;
    std::uint64_t total = 0;
    std::uint64_t superFrameFrames = 0;
    std::uint64_t frameBytes = 0;
    std::uint64_t superFrameBytes = 0;
    std::uint64_t runLength = 0;

    // The run decoded last: super-frames first ... first + count - 1, each
    // with its fault.
    std::vector<std::uint8_t> buffer;
    std::vector<ZOLFover::DecodeFault> faults;
    std::uint64_t first = 0;
    std::uint64_t count = 0;

    std::uint64_t next = 0;
    zolf_status lastStatus = ZOLF_OK;
    std::int64_t bad = -1;
};

template <typename Deliver>
std::int64_t FrameReader::read(std::uint64_t frames, const Deliver& deliver)
{
    lastStatus = ZOLF_OK;
    bad = -1;
    std::uint64_t done = 0;
    while (done < frames && next < total) {
        const std::uint64_t index = next / superFrameFrames;
        if (!reach(index))
            break;
        const std::uint64_t offset = next - index * superFrameFrames;
        const std::uint64_t n = std::min({frames - done, superFrameFrames - offset, total - next});
        deliver(buffer.data() + (index - first) * superFrameBytes + offset * frameBytes, done, n);
        done += n;
        next += n;
    }
    if (done == 0 && lastStatus != ZOLF_OK)
        return -1;
    return static_cast<std::int64_t>(done);
}

} // namespace zolfapi
