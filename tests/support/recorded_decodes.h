#pragma once

#include <cstdint>

#include "tests/support/random_stream.h"

namespace zolftest {

// A random stream decoded once on the 64-bit Linux build: every other build
// (Windows under Wine, WebAssembly in a browser) must give the same values.
struct RecordedDecode {
    const char* name;
    RandomStreamOptions stream;
    int upsampleFactor;
    int outputBits;
    std::uint64_t fingerprint;        // of the PCM
    std::uint64_t doublesFingerprint; // of every reconstructed and mixed double
};

inline RandomStreamOptions recordedStream(std::uint32_t seed, std::uint16_t bits, std::uint32_t channels,
                                          std::uint32_t mixing, std::uint32_t divisor)
{
    RandomStreamOptions o;
    o.seed = seed;
    o.bitsPerSample = bits;
    o.channelCount = channels;
    o.mixingMode = mixing;
    o.domainPositionDivisor = divisor;
    return o;
}

inline const RecordedDecode recordedDecodes[] = {
    {"stereo16_LplusR_x1", recordedStream(11, 16, 2, 0, 7), 1, 32, 0x06691c273c113103, 0x28996b5bfde9ab19},
    {"stereo16_LplusR_x2", recordedStream(11, 16, 2, 0, 7), 2, 32, 0x35205427eaa68ef6, 0xca36672941cae383},
    {"stereo16_LplusR_x4", recordedStream(11, 16, 2, 0, 7), 4, 32, 0x6abc5ec636314b12, 0x5aaf6c8c6418704c},
    {"stereo16_as16_x4", recordedStream(11, 16, 2, 0, 7), 4, 16, 0x0cf8976f4d08e855, 0x5aaf6c8c6418704c},
    {"stereo16_LminusR_d41_x8", recordedStream(12, 16, 2, 1, 41), 8, 32, 0x129dde685b850ec5, 0xeaf92abc3e573767},
    {"mono8_d49_x2", recordedStream(13, 8, 1, 2, 49), 2, 8, 0xdf7b63d0d7c9aa06, 0xe6d7f8aef963cdab},
    {"quad32_d3_x4", recordedStream(14, 32, 4, 0, 3), 4, 32, 0x341eec86342d0635, 0x4142b1af55ce5643},
    {"stereo32_none_d1_x16", recordedStream(15, 32, 2, 2, 1), 16, 32, 0xabc17b2446352b57, 0x9f29dc289b479993},
};

} // namespace zolftest
