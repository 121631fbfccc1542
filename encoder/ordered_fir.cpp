#include "encoder/ordered_fir.h"

#include <cstring>

namespace ZOLFencoding {

namespace {

// Four lanes, lowered to what the machine has (two SSE2 or NEON registers,
// or one AVX2 register in the clone below); every lane does the IEEE
// operations of the scalar sum in its order.
constexpr std::size_t lanes = 4;
using Doubles = double __attribute__((vector_size(lanes * sizeof(double))));
// Outputs summed together: enough independent sums to keep the adders busy.
constexpr std::size_t vectors = 4;
constexpr std::size_t together = lanes * vectors;

} // namespace

// As in the collage search: an AVX2 copy chosen when the program loads, on
// x86-64 Linux with GCC; it never fuses a multiply and an add
// (-ffp-contract=off), so it gives what the first would.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void orderedFir(const double* taps, std::size_t span, const double* input, std::size_t count, double* output)
{
    std::size_t i = 0;
    for (; i + together <= count; i += together) {
        Doubles sums[vectors] = {};
        for (std::size_t j = 0; j < span; ++j) {
            const Doubles tap = {taps[j], taps[j], taps[j], taps[j]};
            for (std::size_t v = 0; v < vectors; ++v) {
                Doubles values;
                std::memcpy(&values, input + i + v * lanes + j, sizeof values);
                sums[v] += tap * values;
            }
        }
        std::memcpy(output + i, sums, sizeof sums);
    }
    for (; i < count; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < span; ++j)
            sum += taps[j] * input[i + j];
        output[i] = sum;
    }
}

} // namespace ZOLFencoding
