/*
 * Generates random but repeatable streams, decodes files through the decoder handle and reduces
 * the output to a hash. One seeded engine supplies all the random values: first the anchors, then
 * the blocks by super-frame, channel and frame. The order and number of draws are therefore part
 * of the result, and one draw more or less changes what follows it for the same seed, along with
 * any fingerprint taken of its decode.
 */
#include "tests/support/random_stream.h"

#include <algorithm>
#include <random>

#include "format/length_chunk.h"
#include "stream/decoder_handle.h"

namespace zolftest {

namespace {

// mt19937's sequence is fixed by the standard, unlike the distributions, so
// the same seed gives the same stream with every library.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine(seed) {}
    std::uint32_t below(std::uint32_t bound) { return bound == 0 ? 0 : engine() % bound; }
    std::int32_t between(std::int32_t low, std::int32_t high)
    {
        // Needs 64 bits: from -2^30 to 2^30 the difference is 2^31, too large for int32, while the
        // span of 2^31 + 1 still fits uint32. A span of 2^32 would wrap to 0 and yield only the
        // low end.
        const auto span = static_cast<std::uint32_t>(std::int64_t{high} - low + 1);
        return static_cast<std::int32_t>(low + std::int64_t{below(span)});
    }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::mt19937 engine;
};

std::int32_t sampleLow(unsigned bits) { return bits == 8 ? 0 : bits == 16 ? -32768 : -(1 << 30); }
std::int32_t sampleHigh(unsigned bits) { return bits == 8 ? 255 : bits == 16 ? 32767 : (1 << 30); }

BlockFields randomBlock(Random& random, const RandomStreamOptions& options, std::uint32_t room)
{
    const std::uint32_t n = options.samplesPerFrame;
    unsigned exponent = random.below(4);
    // Shrinks the block until it fits what is left of the frame: with room 3, exponent 3 drops to
    // 1, a block of 2. Room must be at least 1, or the exponent would go below 0.
    while ((1u << exponent) > room)
        --exponent;
    const std::uint32_t length = 1u << exponent;
    const std::int32_t offset = random.between(sampleLow(options.bitsPerSample), sampleHigh(options.bitsPerSample));
    // The chance comes first so that it is drawn whatever the length. The length test keeps the
    // unsigned subtraction below from wrapping.
    if (random.chance(15) || 2 * length > n)
        return flatBlock(exponent, offset);
    // A domain covers twice the block's length and must end inside the frame. With n = 256, length
    // 8 and divisor 1 the last index is 240, where the domain ends exactly at 256. A larger
    // divisor makes the index steps finer, so the limit grows with it up to the cap.
    const std::uint32_t maxIndex = std::min<std::uint32_t>(2047, (n - 2 * length) * options.domainPositionDivisor);
    // One draw per statement: the order of a call's arguments is not fixed.
    const std::uint32_t domainIndex = random.below(maxIndex + 1);
    const int scale = random.between(-255, 255);
    const bool reversed = random.chance(50);
    return transformedBlock(exponent, domainIndex, scale, reversed, offset);
}

} // namespace

ZolfFileLayout randomStream(const RandomStreamOptions& options)
{
    Random random(options.seed);
    ZolfFileLayout fixture;
    fixture.bitsPerSample = options.bitsPerSample;
    fixture.sampleRate = options.sampleRate;
    fixture.framesPerSuperFrame = options.framesPerSuperFrame;
    fixture.samplesPerFrame = options.samplesPerFrame;
    fixture.domainPositionDivisor = options.domainPositionDivisor;
    fixture.channelCount = options.channelCount;
    fixture.mixingMode = options.mixingMode;

    const std::uint32_t base = options.framesPerSuperFrame * options.samplesPerFrame;
    // There is one anchor per base-rate sample, however many channels the stream has.
    for (std::uint32_t i = 0; i < base * options.superFrames; ++i)
        fixture.anchors.push_back(random.between(sampleLow(options.bitsPerSample), sampleHigh(options.bitsPerSample)));

    for (std::uint32_t k = 0; k < options.superFrames; ++k) {
        std::vector<std::vector<BlockFields>> channels(options.channelCount);
        for (auto& blocks : channels) {
            for (std::uint32_t frame = 0; frame < options.framesPerSuperFrame; ++frame) {
                // Ends exactly at the frame's end, since a block is never longer than the room
                // passed in; blocks therefore never straddle two frames.
                for (std::uint32_t position = 0; position < options.samplesPerFrame;) {
                    blocks.push_back(randomBlock(random, options, options.samplesPerFrame - position));
                    position += 1u << blocks.back().exponent;
                }
            }
        }
        fixture.superFrames.push_back(packSuperFrame(channels, options.bitsPerSample));
    }
    std::uint64_t findSize = 0;
    for (const Bytes& superFrame : fixture.superFrames)
        findSize += superFrame.size();
    // Chunks after the FIND body start at even positions.
    if (options.recordedFrames != 0 || !options.lastChunk.empty())
        fixture.trailing.assign(static_cast<std::size_t>(findSize % 2), 0);
    if (options.recordedFrames != 0) {
        const std::size_t at = fixture.trailing.size();
        fixture.trailing.resize(at + zolf::lengthChunkBytes);
        zolf::storeLengthChunk(fixture.trailing.data() + at, zolf::TrueLength{options.recordedFrames, options.sampleRate});
    }
    // The caller's chunk goes last, behind the length chunk if there is one; the padding above is
    // also added when only this chunk is present.
    fixture.trailing.insert(fixture.trailing.end(), options.lastChunk.begin(), options.lastChunk.end());
    return fixture;
}

Bytes decodeAll(const std::filesystem::path& file, int upsampleFactor, int bitsPerSample, int outputBits,
                int chunk)
{
    IReader* handle = nullptr;
    openDecoder(file, upsampleFactor, bitsPerSample, outputBits, &handle);
    Bytes out;
    // An open that fails gives empty output, which a caller can't tell from a stream that decodes
    // to nothing.
    if (handle == nullptr)
        return out;
    Bytes buffer(static_cast<std::size_t>(chunk));
    for (;;) {
        const int got = readDecoder(buffer.data(), chunk, handle);
        // Only a negative count ends the loop; a count of 0 appends nothing and reads again. What
        // was decoded before the end is kept.
        if (got < 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    closeDecoder(handle);
    return out;
}

std::uint64_t fingerprint(const Bytes& bytes)
{
    // This is 64-bit FNV-1a: xor first, then multiply, wrapping modulo 2^64. The order of the
    // bytes matters, and empty input returns this starting value.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace zolftest
