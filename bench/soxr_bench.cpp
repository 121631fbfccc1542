// Upsamples a 16-bit WAVE file in memory with libsoxr, the way a player's
// resampler would, to compare with the ZOLF decoder at the same factor:
// soxr_bench IN.wav [FACTOR [THREADS]]. Prints the best of three runs per
// quality as "soxr <quality> <threads> <seconds>" lines (16-bit in, 32-bit
// out): one thread, and THREADS as well when more are asked for. libsoxr
// shares the work out by channel, so a stereo signal keeps two threads busy
// at most.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sndfile.h>
#include <soxr.h>

namespace {

double upsampleSeconds(const std::vector<short>& input, int channels, double rate, int factor,
                       unsigned long recipe, unsigned threads, std::vector<int>& output)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(threads);
    const std::size_t frames = input.size() / static_cast<std::size_t>(channels);

    const auto start = std::chrono::steady_clock::now();
    soxr_error_t error = nullptr;
    soxr_t resampler = soxr_create(rate, rate * factor, static_cast<unsigned>(channels), &error, &io, &quality,
                                   &runtime);
    if (error != nullptr) {
        std::fprintf(stderr, "soxr_bench: %s\n", error);
        std::exit(1);
    }
    constexpr std::size_t chunk = 4096;
    std::size_t produced = 0;
    for (std::size_t done = 0; done <= frames;) {
        const bool last = done == frames;
        const std::size_t take = std::min(chunk, frames - done);
        std::size_t used = 0;
        std::size_t out = 0;
        error = soxr_process(resampler, last ? nullptr : &input[done * channels], take, &used,
                             &output[produced * channels], output.size() / channels - produced, &out);
        produced += out;
        if (error != nullptr || (last && out == 0))
            break;
        done += used;
    }
    soxr_delete(resampler);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: soxr_bench IN.wav [FACTOR [THREADS]]\n");
        return 2;
    }
    const int factor = argc >= 3 ? std::atoi(argv[2]) : 4;
    const int threads = argc == 4 ? std::atoi(argv[3]) : 1;
    SF_INFO info{};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (in == nullptr || factor < 1 || threads < 1) {
        std::fprintf(stderr, "soxr_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<short> input(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_short(in, input.data(), info.frames);
    sf_close(in);
    std::vector<int> output((static_cast<std::size_t>(info.frames) * factor + 65536) * info.channels);

    const struct {
        const char* name;
        unsigned long recipe;
    } qualities[] = {{"VHQ", SOXR_VHQ}, {"HQ", SOXR_HQ}};
    std::vector<int> threadCounts{1};
    if (threads > 1)
        threadCounts.push_back(threads);
    for (const auto& q : qualities) {
        for (const int t : threadCounts) {
            double best = 1e300;
            for (int run = 0; run < 3; ++run)
                best = std::min(best, upsampleSeconds(input, info.channels, info.samplerate, factor, q.recipe,
                                                      static_cast<unsigned>(t), output));
            std::printf("soxr %s %d %.6f\n", q.name, t, best);
        }
    }
    return 0;
}
