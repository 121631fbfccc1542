// Builds the ZOLF stream that compare_sox.sh decodes from a stereo 16-bit
// WAVE file: make_bench_stream IN.wav OUT.wav. Channel 0's anchors are the
// signal's mid channel and channel 1 carries its side channel; the items are
// the benchmarks' mix (see bench_stream.h).
#include <cstdio>
#include <fstream>
#include <vector>

#include <sndfile.h>

#include "bench/bench_stream.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_bench_stream IN.wav OUT.wav\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (in == nullptr || info.channels != 2) {
        std::fprintf(stderr, "make_bench_stream: %s is not a readable stereo file\n", argv[1]);
        return 1;
    }
    std::vector<short> samples(static_cast<std::size_t>(info.frames) * 2);
    const sf_count_t frames = sf_readf_short(in, samples.data(), info.frames);
    sf_close(in);

    std::vector<std::int32_t> mid(static_cast<std::size_t>(frames));
    std::vector<std::int32_t> side(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < mid.size(); ++i) {
        const int left = samples[2 * i];
        const int right = samples[2 * i + 1];
        mid[i] = (left + right) / 2;
        side[i] = (left - right) / 2;
    }
    zolfbench::BenchStreamOptions options;
    options.sampleRate = static_cast<std::uint32_t>(info.samplerate);
    const zolftest::Bytes bytes = zolftest::buildZolfFile(zolfbench::stereoStream(mid, side, options));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_bench_stream: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
