/*
 * Builds a random stream from a few parameters, writes it to a temporary file and decodes that
 * file at factor 4, so a test holds both the file and the PCM expected from it.
 */
#include "tests/host/stream_fixtures.h"

#include <algorithm>

namespace zolfhosttest {

zolftest::RandomStreamOptions streamOf(std::uint32_t channels, std::uint16_t bits, std::uint32_t mixingMode,
                                       std::uint32_t sampleRate, std::uint32_t superFrames,
                                       std::uint32_t samplesPerFrame)
{
    zolftest::RandomStreamOptions options;
    // Two channels at 16 bits in mode 0 give seed 2160. Streams differing only in rate or lengths
    // share a seed.
    options.seed = channels * 1000 + bits * 10 + mixingMode;
    options.channelCount = channels;
    options.bitsPerSample = bits;
    options.mixingMode = mixingMode;
    options.sampleRate = sampleRate;
    options.superFrames = superFrames;
    options.samplesPerFrame = samplesPerFrame;
    return options;
}

Fixture writeStream(const zolftest::RandomStreamOptions& options, const std::string& name)
{
    Fixture fixture;
    fixture.file = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), name);
    fixture.expected = zolftest::decodeAll(fixture.file, 4, options.bitsPerSample, outputBitsOf(options.bitsPerSample));
    return fixture;
}

zolftest::Bytes slice(const zolftest::Bytes& bytes, std::size_t from, std::size_t to)
{
    // Both ends are clamped, so SIZE_MAX means up to the end. Callers keep `from` <= `to`.
    from = std::min(from, bytes.size());
    return zolftest::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                           bytes.begin() + static_cast<std::ptrdiff_t>(std::min(to, bytes.size())));
}

} // namespace zolfhosttest
