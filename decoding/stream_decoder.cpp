/*
 * Opens a decoder handle over one stream, from a path or a byte source, and delivers its output
 * one super-frame per call. Both constructors end in describe, which either throws or fills in the
 * geometry that the other methods rely on. decodeNext and seekToSuperFrame share nextSuperFrame,
 * which has to stay in step with the position inside the handle, because it decides how many bytes
 * the next call asks for.
 */
#include "decoding/stream_decoder.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "format/chunks.h"
#include "format/zolf_words.h"
#include "stream/decoder_handle.h"
#include "stream/true_length.h"

namespace zolf {

DecoderRefused::DecoderRefused(OpenFault fault, std::uint32_t upsampleFactor)
    : std::runtime_error("cannot decode at factor " + std::to_string(upsampleFactor) + ": " +
                         std::string(describeOpenFault(fault))),
      refusal(fault)
{
}

StreamDecoder::StreamDecoder(const std::filesystem::path& file, const StreamHeader& header,
                             std::uint32_t upsampleFactor, int outputBits)
{
    openDecoder(file, static_cast<int>(upsampleFactor), header.bitsPerSample, outputBits, &handle);
    describe(header, upsampleFactor, outputBits);
}

StreamDecoder::StreamDecoder(std::shared_ptr<platform::ByteSource> source, const StreamHeader& header,
                             std::uint32_t upsampleFactor, int outputBits)
{
    openSourceDecoder(std::move(source), static_cast<int>(upsampleFactor), header.bitsPerSample, outputBits,
                      &handle);
    describe(header, upsampleFactor, outputBits);
}

void StreamDecoder::describe(const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits)
{
    const int streamBits = header.bitsPerSample;
    // Throwing here leaves nothing to close: the destructor does not run for a constructor that
    // throws, and the handle is null.
    if (handle == nullptr)
        throw DecoderRefused(lastHandleFault(nullptr).refusal, upsampleFactor);

    // The decoder exists, so these products were checked to fit.
    channelCount = static_cast<int>(header.zolfWords[channelCountWord]);
    bytesPerSample = static_cast<int>(outputBytesPerSample(streamBits, outputBits));
    outputRate = header.sampleRate * upsampleFactor;
    superFrames = wholeSuperFrames(dataFrames(header.dataSize, header.blockAlign), header.zolfWords);
    samplesPerSuperFrame = baseSamplesPerSuperFrame(header.zolfWords) * upsampleFactor;
    bytesPerSuperFrame =
        static_cast<std::uint32_t>(samplesPerSuperFrame * static_cast<std::uint32_t>(channelCount * bytesPerSample));
    // superFrameBytesAt cuts at this total, so the fallback makes every super-frame full length: 3
    // of 4096 samples give 12288.
    outputSamples = trueOutputSamples(header, upsampleFactor).value_or(superFrames * samplesPerSuperFrame);
}

// With 4096 samples per super-frame and 10000 in all, index 2 starts at 8192 and has 1808 left,
// which is 10848 bytes in 24-bit stereo. Index 3 starts at 12288, past the total, and returns 0
// before the unsigned subtraction could wrap.
std::uint32_t StreamDecoder::superFrameBytesAt(std::uint64_t index) const
{
    const std::uint64_t first = index * samplesPerSuperFrame;
    if (first >= outputSamples)
        return 0;
    const std::uint64_t samples = std::min(outputSamples - first, samplesPerSuperFrame);
    return static_cast<std::uint32_t>(samples * static_cast<std::uint64_t>(channelCount * bytesPerSample));
}

StreamDecoder::~StreamDecoder() { closeDecoder(handle); }

bool StreamDecoder::decodeNext(std::uint8_t* destination, ZOLFover::DecodeFault& fault)
{
    // A read never delivers bytes of two super-frames, and a fresh
    // super-frame is handed out whole to a request of its size.
    const std::uint32_t expected = superFrameBytesAt(nextSuperFrame);
    std::uint32_t got = 0;
    // A read may return less than asked, so each pass appends at `got` and asks only for the
    // remainder, which keeps the writes within this super-frame's bytes.
    while (got < expected) {
        const int count = readDecoder(destination + got, static_cast<int>(expected - got), handle);
        if (count < 0) {
            // nextSuperFrame stays where it was on a failure, though part of the destination may
            // already be written.
            fault = lastHandleFault(handle).failure;
            return false;
        }
        got += static_cast<std::uint32_t>(count);
    }
    // Nothing was expected, so the loop made no read: the total has been reached.
    if (expected == 0) {
        fault = ZOLFover::DecodeFault::endOfStream;
        return false;
    }
    ++nextSuperFrame;
    fault = ZOLFover::DecodeFault::none;
    return true;
}

bool StreamDecoder::seekToSuperFrame(std::uint64_t index)
{
    const std::uint64_t position = index * samplesPerSuperFrame;
    if (!seekReaches(position))
        return false;
    // The cast to int relies on the seekReaches check above. nextSuperFrame must follow the
    // handle, or the next decodeNext would size its read for the old place.
    seekDecoder(static_cast<int>(position), handle);
    nextSuperFrame = index;
    return true;
}

// The limit is 2147483647 inclusive. At 4096 samples per super-frame, index 524287 starts at
// 2147479552 and passes, while 524288 starts at 2147483648 and does not.
bool StreamDecoder::seekReaches(std::uint64_t position)
{
    return position <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}

} // namespace zolf
