#include "libzolf/frame_reader.h"

#include <string>
#include <utility>

#include "decoding/run_length.h"
#include "libzolf/status_map.h"
#include "stream/why_not_decoded.h"

namespace zolfapi {

FrameReader::FrameReader(std::unique_ptr<zolf::ParallelDecoder> decoders) : decoders(std::move(decoders))
{
    const zolf::StreamDecoder& stream = geometry();
    total = stream.totalSamples();
    superFrameFrames = stream.superFrameSamples();
    frameBytes = static_cast<std::uint64_t>(stream.channels()) * static_cast<std::uint64_t>(stream.outputBits() / 8);
    superFrameBytes = stream.superFrameBytes();
    // One decoder gains nothing from decoding ahead, and a player's seek
    // would wait for it: it decodes one super-frame at a time. Several
    // share runs of a few super-frames each.
    const unsigned threads = this->decoders->threadCount();
    runLength = superFrameBytes == 0 || threads == 1 ? 1 : zolf::superFramesPerRun(superFrameBytes, threads);
}

bool FrameReader::seek(std::int64_t frame)
{
    bad = -1;
    if (frame < 0 || static_cast<std::uint64_t>(frame) > total) {
        lastStatus = fail(ZOLF_ERROR_SEEK, "frame " + std::to_string(frame) + " lies past the end of the stream (" +
                                               std::to_string(total) + " frames)");
        return false;
    }
    lastStatus = ZOLF_OK;
    next = static_cast<std::uint64_t>(frame);
    return true;
}

void FrameReader::decodeRunFrom(std::uint64_t index)
{
    const std::uint64_t superFrames = geometry().superFrameCount();
    // The buffer is made at the first read, so that opening allocates no
    // more than the decoders.
    if (buffer.empty()) {
        buffer.resize(static_cast<std::size_t>(runLength * superFrameBytes));
        faults.resize(static_cast<std::size_t>(runLength));
    }
    first = index;
    count = std::min(runLength, superFrames - index);
    reached = 0; // nothing of the old run is valid if the decoders throw
    reached = decoders->decodeRun(first, count, buffer.data(), faults.data());
}

bool FrameReader::reach(std::uint64_t index)
{
    if (index < first || index >= first + count)
        decodeRunFrom(index);
    const std::uint64_t i = index - first;
    const zolf_status status = i < reached ? statusFor(faults[static_cast<std::size_t>(i)]) : ZOLF_ERROR_UNREACHABLE;
    if (status == ZOLF_OK)
        return true;
    const std::string reason = i < reached ? std::string(ZOLFover::describeFault(faults[static_cast<std::size_t>(i)]))
                                           : std::string(zolf_status_string(ZOLF_ERROR_UNREACHABLE));
    lastStatus = fail(status, zolf::undecodedSuperFrameMessage(index, geometry().superFrameCount(), reason));
    bad = static_cast<std::int64_t>(index);
    return false;
}

} // namespace zolfapi
