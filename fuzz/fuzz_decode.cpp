// Opening a decoder and playing a file at factors 1, 2, 4 and 16, and the
// threaded decoder against a single one, from arbitrary bytes: every handle
// operation a player calls, under the rules of play_through.h.
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/play_through.h"

namespace {

// Storage a file may legitimately make a decoder allocate goes up to
// maxDecoderBytes; spending the fuzzer's time and memory on such allocations
// finds nothing that small geometries do not find faster. Decoding is most
// of the cost of an input (about a microsecond per block under the
// sanitizers), so each factor plays a long stream in parts of one
// super-frame (its start twice, its middle, its end: every path between
// super-frames is taken), the factors go from 1 up while the total stays
// within a few super-frames' output, and the threaded decoder runs two
// decoders, enough to take super-frames out of order. Small streams so
// reach every factor and the threaded decoder in about a millisecond.
constexpr zolffuzz::PlayLimits limits = {
    .storageBytes = std::uint64_t{4} << 20,
    .partBytes = std::uint64_t{4} << 10,
    .partSuperFrames = 1,
    .totalBytes = std::uint64_t{16} << 10,
    .reference = true,
    .threads = 2,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zolffuzz::InputFile& input = zolffuzz::inputFile();
    input.write(data, size);
    const std::string problem = zolffuzz::playThrough(input.path(), limits);
    if (!problem.empty())
        zolffuzz::fail("decode", problem);
    return 0;
}
