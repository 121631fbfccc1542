/*
 * Works out once, in the constructor, how many super-frames a stream has and how large their
 * output is; superFrameBytesAt then derives each delivered size from those stored numbers. A
 * recorded length shortens only what is delivered, not the super-frame count.
 */
#include "stream/output_geometry.h"

#include <algorithm>

#include "format/chunks.h"
#include "stream/true_length.h"

namespace zolf {

OutputGeometry::OutputGeometry(const StreamHeader& header, const ZOLFover::DecoderParameters& parameters,
                               std::uint32_t outputBytes)
    : channelCount(static_cast<int>(parameters.channelCount)),
      bytesPerSample(outputBytes),
      outputRate(header.sampleRate * parameters.upsampleFactor)
{
    const std::uint64_t base = std::uint64_t{parameters.framesPerSuperFrame} * parameters.samplesPerFrame;
    // The division drops a partial super-frame at the end of the data.
    superFrames = base == 0 ? 0 : dataFrames(header.dataSize, header.blockAlign) / base;
    samplesPerSuperFrame = base * parameters.upsampleFactor;
    bytesPerSuperFrame = static_cast<std::uint32_t>(samplesPerSuperFrame * parameters.channelCount * outputBytes);
    outputSamples =
        trueOutputSamples(header, parameters.upsampleFactor).value_or(superFrames * samplesPerSuperFrame);
}

std::uint32_t OutputGeometry::superFrameBytesAt(std::uint64_t index) const
{
    if (index >= superFrames)
        return 0;
    const std::uint64_t first = index * samplesPerSuperFrame;
    // Keeps the unsigned subtraction below from wrapping.
    if (first >= outputSamples)
        return 0;
    // With 4096 samples per super-frame and 10000 in all, index 2 starts at 8192 and delivers
    // 1808.
    const std::uint64_t samples = std::min(outputSamples - first, samplesPerSuperFrame);
    return static_cast<std::uint32_t>(samples * static_cast<std::uint64_t>(channelCount) * bytesPerSample);
}

} // namespace zolf
