/*
 * Settles the upsample factor and the output sample width for a stream from its own rate and width
 * and from what the user may have asked for. Without a request, both choices fall back on the
 * shared output defaults. A request that does not suit the stream throws OutputRefused, with a
 * message built from the caller's own option names.
 */
#include "stream/output_choice.h"

#include <limits>

#include "format/output_defaults.h"

namespace zolf {

namespace {

// The WAVE header, and libsndfile, carry the rate as a signed 32-bit number.
constexpr std::uint64_t highestWaveRate = std::numeric_limits<std::int32_t>::max();

// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, but 12 & 11 is 8. Zero
// would pass that test, so it is excluded first.
constexpr bool isPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::string listRates(std::uint32_t baseRate)
{
    std::string text;
    for (std::uint32_t factor : factorsUpToDefaultRate(baseRate))
        text += std::to_string(std::uint64_t{baseRate} * factor) + ", ";
    return text + "...";
}

} // namespace

std::uint32_t chooseUpsampleFactor(std::uint32_t baseRate, std::optional<std::int64_t> requestedFactor,
                                   std::optional<std::int64_t> requestedRate, const OutputOptionNames& names)
{
    // Has to come first, since the rate is used as a divisor below.
    if (baseRate == 0)
        throw OutputRefused("its sample rate is 0, so no output rate can be derived from it", true);

    std::int64_t factor = factorsUpToDefaultRate(baseRate).back();
    // A requested factor wins; a rate given along with it is ignored.
    if (requestedFactor) {
        factor = *requestedFactor;
        // Testing the sign before the cast matters: the lowest 64-bit value would turn into 2^63,
        // a power of two.
        if (factor < 1 || !isPowerOfTwo(static_cast<std::uint64_t>(factor)))
            throw OutputRefused(std::string(names.factor) + " " + std::to_string(factor) +
                                " is not a power of two; use 1, 2, 4, 8 ...");
    } else if (requestedRate) {
        const std::int64_t rate = *requestedRate;
        // For a 44100 Hz stream, 176400 gives factor 4; 132300 is refused for its factor 3 and
        // 66150 for its remainder.
        if (rate < 1 || rate % baseRate != 0 || !isPowerOfTwo(static_cast<std::uint64_t>(rate / baseRate)))
            throw OutputRefused(std::string(names.rate) + " " + std::to_string(rate) +
                                " is not a power-of-two multiple of the stream's " + std::to_string(baseRate) +
                                " Hz; use " + listRates(baseRate));
        factor = rate / baseRate;
    }
    if (static_cast<std::uint64_t>(factor) * baseRate > highestWaveRate)
        throw OutputRefused("an output rate of " + std::to_string(static_cast<std::uint64_t>(factor) * baseRate) +
                            " Hz does not fit in a WAVE header; use a smaller factor");
    return static_cast<std::uint32_t>(factor);
}

int chooseOutputBits(int streamBits, std::optional<int> requestedBits, const OutputOptionNames& names)
{
    if (!requestedBits)
        return defaultOutputBits(streamBits);
    if (*requestedBits != 16 && *requestedBits != 32)
        throw OutputRefused(std::string(names.bits) + " " + std::to_string(*requestedBits) +
                            " is not a width the decoder writes; use 16 or 32");
    // An 8-bit stream therefore refuses both 16 and 32 and plays only when no width is requested.
    if (streamBits != 16 && *requestedBits != streamBits)
        throw OutputRefused(std::string(streamBits == 8 ? "an " : "a ") + std::to_string(streamBits) +
                            "-bit stream decodes to " + std::to_string(streamBits) +
                            "-bit samples only; a choice of 16 or 32 bits applies to 16-bit streams");
    return *requestedBits;
}

} // namespace zolf
