#include "encoder/ordered_fir.h"

#include <cstring>

#include "encoder/lanes.h"

namespace ZOLFencoding {

namespace {

// Every lane does the IEEE operations of the scalar sum in its order (lanes.h).
using simd::Doubles;
constexpr std::size_t lanes = simd::width;
// Outputs summed together: enough independent sums to keep the adders busy.
constexpr std::size_t vectors = 4;
constexpr std::size_t together = lanes * vectors;

} // namespace

ZOLF_AVX2_CLONES void orderedFir(const double* taps, std::size_t span, const double* input, std::size_t count, double* output)
{
    std::size_t i = 0;
    for (; i + together <= count; i += together) {
        Doubles sums[vectors] = {};
        for (std::size_t j = 0; j < span; ++j) {
            Doubles tap;
            simd::broadcast(tap, taps[j]);
            for (std::size_t v = 0; v < vectors; ++v) {
                Doubles values;
                simd::load(values, input + i + v * lanes + j);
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
