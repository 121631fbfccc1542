// Opening a decoder and reading to the end, at factors 1, 2, 4 and 16, from
// arbitrary bytes: every handle operation a player calls, under the rules of
// play_through.h.
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/play_through.h"

namespace {

// Storage a file may legitimately make a decoder allocate goes up to
// maxDecoderBytes; spending the fuzzer's time and memory on such allocations
// finds nothing that small geometries do not find faster.
constexpr std::uint64_t storageBudget = std::uint64_t{16} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zolffuzz::InputFile& input = zolffuzz::inputFile();
    input.write(data, size);
    const std::string problem = zolffuzz::playThrough(input.path(), storageBudget);
    if (!problem.empty())
        zolffuzz::fail("decode", problem);
    return 0;
}
