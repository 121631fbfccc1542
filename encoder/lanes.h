#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ZOLFencoding::simd {

// Four doubles at a time, in vectors that GCC and Clang lower to what the
// machine has (two SSE2 or NEON registers, or one AVX2 register in an
// AVX2 clone, ZOLF_AVX2_CLONES). Code that keeps every lane to the IEEE
// operations of the scalar code, in the same order, gives that code's
// values bit for bit on any machine.
constexpr std::uint32_t width = 4;
using Doubles = double __attribute__((vector_size(width * sizeof(double))));
using Masks = std::int64_t __attribute__((vector_size(width * sizeof(double))));

// Vectors pass by reference only: their calling convention would differ
// between the clones.
[[gnu::always_inline]] inline void load(Doubles& v, const double* values) { std::memcpy(&v, values, sizeof v); }

[[gnu::always_inline]] inline void store(double* values, const Doubles& v) { std::memcpy(values, &v, sizeof v); }

[[gnu::always_inline]] inline void broadcast(Doubles& v, double value) { v = Doubles{value, value, value, value}; }

// v = yes in the lanes where mask is set.
[[gnu::always_inline]] inline void choose(Doubles& v, const Masks& mask, const Doubles& yes)
{
    v = reinterpret_cast<Doubles>((reinterpret_cast<Masks>(yes) & mask) | (reinterpret_cast<Masks>(v) & ~mask));
}

[[gnu::always_inline]] inline void clearSign(Doubles& v)
{
    v = reinterpret_cast<Doubles>(reinterpret_cast<Masks>(v) & std::numeric_limits<std::int64_t>::max());
}

// A block's `u` residual values against four candidate domains, candidate
// c's value m at rows[m][j + c]: the sums of products, forward into f and
// reversed into b, each from 0 and m = 0 on.
template <std::uint32_t U>
[[gnu::always_inline]] inline void correlate(const double* residual, std::uint32_t u, const double* const* rows,
                                             std::size_t j, Doubles& f, Doubles& b)
{
    const std::uint32_t n = U != 0 ? U : u;
    f = Doubles{};
    b = Doubles{};
    Doubles value;
    for (std::uint32_t m = 0; m < n; ++m) {
        load(value, rows[m] + j);
        f += residual[m] * value;
        b += residual[n - 1 - m] * value;
    }
}

// The same products for candidate j alone, as one lane of correlate and
// largerProduct computes them before taking magnitudes: with the
// mean-removed domain, `removed` being the residual's mean times the
// domain's sum. For the scalar tails that follow the vectors.
[[gnu::always_inline]] inline void meanRemovedProducts(const double* residual, std::uint32_t u,
                                                       const double* const* rows, std::size_t j, double removed,
                                                       double& forward, double& backward)
{
    double f = 0.0;
    double b = 0.0;
    for (std::uint32_t m = 0; m < u; ++m) {
        f += residual[m] * rows[m][j];
        b += residual[u - 1 - m] * rows[m][j];
    }
    forward = f - removed;
    backward = b - removed;
}

// The larger magnitude of the products with the mean-removed domains,
// forward and reversed: f and b less `removed`, the residual's mean times
// each domain's sum.
[[gnu::always_inline]] inline void largerProduct(Doubles& p, const Doubles& f, const Doubles& b,
                                                 const Doubles& removed)
{
    Doubles ff = f - removed;
    Doubles bb = b - removed;
    clearSign(ff);
    clearSign(bb);
    p = ff;
    choose(p, ff < bb, bb);
}

// The error a scale removes from products p with domains of energy
// `energy`, the scale clipped to 1 first.
[[gnu::always_inline]] inline void clippedGain(Doubles& g, const Doubles& p, const Doubles& unclipped,
                                               const Doubles& energy)
{
    Doubles scale = unclipped;
    Doubles one;
    broadcast(one, 1.0);
    choose(scale, one < scale, one);
    g = scale * (2.0 * p - scale * energy);
}

// Per lane, the first of the largest gains seen and its index.
[[gnu::always_inline]] inline void keepBest(const Doubles& g, const Masks& index, Doubles& best, Masks& bestIndex)
{
    const Masks better = g > best;
    choose(best, better, g);
    bestIndex = (bestIndex & ~better) | (index & better);
}

} // namespace ZOLFencoding::simd

// On x86-64 Linux with GCC, a second copy for AVX2 is chosen when the
// program loads, where the machine has it. It never fuses a multiply and
// an add (-ffp-contract=off), so it gives what the first would.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define ZOLF_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZOLF_AVX2_CLONES
#endif
