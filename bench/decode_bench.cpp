// Decoding speed of the core through the handle operations, on a long
// stereo 16-bit stream at factors 1, 2 and 4 (32-bit output). The stream is
// written to a temporary file once; decoding reads it from the page cache.
// Set ZOLF_BENCH_STREAM to a ZOLF file to decode that one instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_stream.h"
#include "decoding/parallel_decoder.h"
#include "platform/available_cores.h"
#include "platform/file.h"
#include "stream/stream_parser.h"
#include "stream/decoder_handle.h"
#include "stream/stream_description.h"

namespace {

namespace fs = std::filesystem;

constexpr double benchSeconds = 60.0;

struct BenchFile {
    fs::path path;
    bool temporary = false;
    StreamDescription description;
    double seconds = 0.0;

    BenchFile()
    {
        if (const char* given = std::getenv("ZOLF_BENCH_STREAM")) {
            path = given;
        } else {
            std::vector<std::int32_t> mid;
            std::vector<std::int32_t> side;
            zolfbench::synthesizeMidSide(benchSeconds, 44100, mid, side);
            const zolftest::Bytes bytes = zolftest::buildZolfFile(zolfbench::stereoStream(mid, side));
            path = fs::temp_directory_path() / ("zolf_decode_bench_" + std::to_string(::getpid()) + ".wav");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            temporary = true;
        }
        description = probeStream(path);
        IReader* handle = nullptr;
        openDecoder(path, 1, description.bitsPerSample, 32, &handle);
        if (handle != nullptr)
            seconds = static_cast<double>(handle->getTotalSamples()) / description.sampleRate;
        closeDecoder(handle);
    }

    ~BenchFile()
    {
        if (temporary)
            fs::remove(path);
    }
};

const BenchFile& benchFile()
{
    static const BenchFile file;
    return file;
}

// Output frames per second, and seconds of audio per second.
void setRateCounters(benchmark::State& state, std::int64_t frames, double secondsPerIteration)
{
    const double realSeconds = secondsPerIteration * static_cast<double>(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["xRealtime"] = benchmark::Counter(realSeconds, benchmark::Counter::kIsRate);
}

void BM_DecodeStream(benchmark::State& state)
{
    const BenchFile& file = benchFile();
    const int factor = static_cast<int>(state.range(0));
    if (!file.description.isZolf) {
        state.SkipWithError("not a ZOLF stream");
        return;
    }
    std::vector<std::uint8_t> buffer(1 << 20);
    std::int64_t frames = 0;
    for (auto _ : state) {
        IReader* handle = nullptr;
        openDecoder(file.path, factor, file.description.bitsPerSample, 32, &handle);
        if (handle == nullptr) {
            state.SkipWithError("no decoder");
            return;
        }
        std::int64_t bytes = 0;
        for (int got; (got = readDecoder(buffer.data(), static_cast<int>(buffer.size()), handle)) >= 0;)
            bytes += got;
        closeDecoder(handle);
        benchmark::DoNotOptimize(bytes);
        frames += bytes / (4 * static_cast<std::int64_t>(file.description.zolfWords[zolf::channelCountWord]));
    }
    setRateCounters(state, frames, file.seconds);
}

BENCHMARK(BM_DecodeStream)->ArgName("factor")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same decode spread over several threads, each with a decoder of its
// own taking super-frames in turn, as `zolf decode` does; the whole output
// is kept in memory, as libsoxr's is in soxr_bench.
void BM_DecodeStreamThreads(benchmark::State& state)
{
    const BenchFile& file = benchFile();
    const auto factor = static_cast<std::uint32_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    if (!file.description.isZolf) {
        state.SkipWithError("not a ZOLF stream");
        return;
    }
    platform::File opened(file.path);
    const StreamHeader header = parseStreamHeader(opened);
    std::vector<std::uint8_t> output;
    std::vector<ZOLFover::DecodeFault> faults;
    std::int64_t frames = 0;
    for (auto _ : state) {
        zolf::ParallelDecoder decoder(file.path, header, factor, 32, threads);
        const zolf::OutputGeometry& stream = decoder.geometry();
        output.resize(stream.superFrameCount() * stream.superFrameBytes());
        faults.resize(stream.superFrameCount());
        decoder.decodeRun(0, stream.superFrameCount(), output.data(), faults.data());
        benchmark::DoNotOptimize(output.data());
        frames += static_cast<std::int64_t>(stream.superFrameCount() * stream.superFrameSamples());
    }
    setRateCounters(state, frames, file.seconds);
}

// 2 and 4 threads where the machine has them, and one per core.
void threadCounts(benchmark::internal::Benchmark* bench)
{
    const auto cores = static_cast<std::int64_t>(platform::availableCores());
    for (const std::int64_t threads : {std::int64_t{2}, std::int64_t{4}})
        if (threads < cores)
            bench->Args({4, threads});
    bench->Args({4, cores});
}

BENCHMARK(BM_DecodeStreamThreads)
    ->ArgNames({"factor", "threads"})
    ->Apply(threadCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
