// The chunk walk on a file that is almost all chunk headers: "RIFF" <size>
// "WAVE" and 20 MB of zero bytes, which the walk reads as headers of empty
// chunks, stepping 7 bytes at a time to the end of the file. It is what the
// plugin does inside Play for such a file, and `zolf info` twice.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "stream/stream_description.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t zeroBytes = 20'000'000;

struct ZeroChunksFile {
    fs::path path = fs::temp_directory_path() / ("zolf_walk_bench_" + std::to_string(::getpid()) + ".wav");

    ZeroChunksFile()
    {
        const char header[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        const std::vector<char> zeros(zeroBytes, 0);
        std::ofstream out(path, std::ios::binary);
        out.write(header, sizeof header);
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }

    ~ZeroChunksFile() { fs::remove(path); }
};

void BM_ProbeZeroChunks(benchmark::State& state)
{
    static const ZeroChunksFile file;
    for (auto _ : state) {
        const StreamDescription description = probeStream(file.path);
        benchmark::DoNotOptimize(description.isZolf);
    }
    state.counters["headers/s"] =
        benchmark::Counter(static_cast<double>(zeroBytes / 7), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ProbeZeroChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
