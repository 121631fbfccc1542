// Unpacking and reconstruction of one super-frame from arbitrary bytes with
// a fuzzed geometry; see superframe_exercise.h for the input layout.
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/superframe_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string problem = zolffuzz::exerciseSuperFrame(data, size);
    if (!problem.empty())
        zolffuzz::fail("super-frame", problem);
    return 0;
}
