#include "libzolf/frame_reader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "decoding/run_length.h"
#include "libzolf/status_map.h"
#include "stream/why_not_decoded.h"

namespace zolfapi {

FrameReader::FrameReader(std::unique_ptr<zolf::ParallelDecoder> decoders) : decoders(std::move(decoders))
{
    const zolf::OutputGeometry& stream = geometry();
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
    // Nothing of the old run is valid if the decoders throw.
    count = 0;
    first = index;
    const std::uint64_t length = std::min(runLength, superFrames - index);
    decoders->decodeRun(first, length, buffer.data(), faults.data());
    count = length;
}

bool FrameReader::reach(std::uint64_t index)
{
    if (index < first || index >= first + count)
        decodeRunFrom(index);
    const ZOLFover::DecodeFault fault = faults[static_cast<std::size_t>(index - first)];
    const zolf_status status = statusFor(fault);
    if (status == ZOLF_OK)
        return true;
    lastStatus = fail(status, zolf::undecodedSuperFrameMessage(index, geometry().superFrameCount(),
                                                               ZOLFover::describeFault(fault)));
    bad = static_cast<std::int64_t>(index);
    return false;
}

} // namespace zolfapi
