// in_zolf.dll loaded into this process, the way the player loads it, and put
// through 200 play / seek / stop cycles in a row with random real-time
// delays, on random valid, damaged and hostile files. None may crash the
// process, every Stop must return well within the plugin's own 10 s bound,
// and once the first cycles have warmed the heaps up, no handle and no
// working set may be left behind by the cycles that follow.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plugin/winamp_host.h"
#include "tests/host/host_session.h"
#include "tests/support/random_stream.h"

namespace zolfhosttest {
namespace {

using zolftest::Bytes;

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A sound device that plays `speed` times real time from a quarter-second
// buffer, shared by in_zolf and in_wave, as the player's output is.
class StressOutput {
public:
    static constexpr double speed = 2.0;

    int open(int rate, int channels, int bits)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (rate <= 0 || rate > 192000 || channels <= 0 || bits <= 0)
            return -1;
        bytesPerSecond = double(rate) * channels * bits / 8;
        restart(0);
        return 250;
    }
    void close() {}
    int write(int length)
    {
        std::lock_guard<std::mutex> lock(mutex);
        written += length;
        return 0;
    }
    int canWrite()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::max(0, static_cast<int>(bytesPerSecond / 4 - (written - played())));
    }
    int isPlaying()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return played() < written ? 1 : 0;
    }
    void flush(int timeMs)
    {
        std::lock_guard<std::mutex> lock(mutex);
        restart(timeMs);
    }
    int outputTime()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return baseMs + static_cast<int>(played() * 1000 / bytesPerSecond);
    }
    int writtenTime()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return baseMs + static_cast<int>(written * 1000 / bytesPerSecond);
    }

private:
    void restart(int timeMs)
    {
        written = 0;
        startMs = nowMs();
        baseMs = timeMs;
    }
    double played() const { return std::min(written, (nowMs() - startMs) * speed * bytesPerSecond / 1000); }

    std::mutex mutex;
    double bytesPerSecond = 176400;
    double written = 0;
    double startMs = 0;
    int baseMs = 0;
};

StressOutput device;
std::atomic<int> zolfOpens{0};

// Record 1 is in_zolf's, record 2 in_wave's; the device counts in_zolf's
// successful opens (several per stream while it picks the rate).
Out_Module outputRecord(int id)
{
    Out_Module out{};
    out.version = 0x10;
    out.description = const_cast<char*>("stress output");
    out.id = id;
    out.Config = [](HWND) {};
    out.About = [](HWND) {};
    out.Init = [] {};
    out.Quit = [] {};
    if (id == 1) {
        out.Open = [](int rate, int channels, int bits, int, int) {
            const int latency = device.open(rate, channels, bits);
            if (latency >= 0)
                ++zolfOpens;
            return latency;
        };
    } else {
        out.Open = [](int rate, int channels, int bits, int, int) { return device.open(rate, channels, bits); };
    }
    out.Close = [] { device.close(); };
    out.Write = [](char*, int length) { return device.write(length); };
    out.CanWrite = [] { return device.canWrite(); };
    out.IsPlaying = [] { return device.isPlaying(); };
    out.Pause = [](int) { return 0; };
    out.SetVolume = [](int) {};
    out.SetPan = [](int) {};
    out.Flush = [](int timeMs) { device.flush(timeMs); };
    out.GetOutputTime = [] { return device.outputTime(); };
    out.GetWrittenTime = [] { return device.writtenTime(); };
    return out;
}

void fillHostMembers(In_Module& record, HWND window, HMODULE library, Out_Module& output)
{
    record.hMainWindow = window;
    record.hDllInstance = library;
    record.outMod = &output;
    record.SetInfo = [](int, int, int, int) {};
    record.SAVSAInit = [](int, int) {};
    record.SAVSADeInit = [] {};
    record.SAAddPCMData = [](void*, int, int, int) {};
    record.SAGetMode = [] { return 0; };
    record.SAAdd = [](void*, int, int) { return 0; };
    record.VSAAddPCMData = [](void*, int, int, int) {};
    record.VSAGetMode = [](int*, int*) { return 0; };
    record.VSAAdd = [](void*, int) { return 0; };
    record.VSASetInfo = [](int, int) {};
    record.dsp_isactive = [] { return 0; };
    record.dsp_dosamples = [](short*, int samples, int, int, int) { return samples; };
}

In_Module* loadModule(const std::filesystem::path& path, HMODULE& library)
{
    library = LoadLibraryW(path.c_str());
    if (library == nullptr)
        return nullptr;
    const auto entry =
        reinterpret_cast<GetInModule2>(reinterpret_cast<void*>(GetProcAddress(library, "winampGetInModule2")));
    return entry != nullptr ? entry() : nullptr;
}

// What the process holds. Counted by probing rather than read from the
// process counters, which Wine does not keep: every handle value that the
// system recognises, the committed private memory of the address space and
// the bytes in use in every heap.
struct Resources {
    unsigned handles = 0;
    std::uint64_t committedBytes = 0;
    std::uint64_t heapBytes = 0;
};

Resources resourcesNow()
{
    Resources r;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++r.handles;
    }
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            r.committedBytes += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    HANDLE heaps[64];
    const DWORD heapCount = std::min<DWORD>(GetProcessHeaps(64, heaps), 64);
    for (DWORD i = 0; i < heapCount; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                r.heapBytes += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return r;
}

std::filesystem::path corpusDirectory()
{
    std::string directory = ZOLF_CORPUS_DIR;
    if (!directory.empty() && directory.front() == '/')
        directory = "Z:" + directory;
    return directory;
}

// Valid streams of a quarter of a second and more; the same with bytes
// changed or cut short; the project's hostile files.
struct StressFiles {
    std::vector<std::filesystem::path> valid;
    std::vector<std::filesystem::path> damaged;
    std::vector<std::filesystem::path> hostile;

    // Valid files four times in ten, damaged and hostile ones three each.
    const std::filesystem::path& pick(std::mt19937& random) const
    {
        const unsigned group = random() % 10;
        const auto& files = group < 4 ? valid : group < 7 ? damaged : hostile;
        return files[random() % files.size()];
    }
};

StressFiles stressFiles()
{
    StressFiles files;
    std::mt19937 random(606);
    struct Kind {
        std::uint32_t channels;
        std::uint16_t bits;
        std::uint32_t mixing;
    };
    const Kind kinds[] = {{2, 16, 0}, {1, 8, 2}, {2, 32, 1}, {4, 16, 3}};
    int n = 0;
    for (const Kind& kind : kinds) {
        zolftest::RandomStreamOptions options;
        options.seed = 300 + static_cast<std::uint32_t>(n);
        options.superFrames = 48;
        options.channelCount = kind.channels;
        options.bitsPerSample = kind.bits;
        options.mixingMode = kind.mixing;
        const Bytes valid = zolftest::buildZolfFile(zolftest::randomStream(options));
        const std::string stem = "stress" + std::to_string(n++);
        files.valid.push_back(zolftest::writeTempFile(valid, stem + "-valid.wav"));
        for (int variant = 0; variant < 3; ++variant) {
            Bytes damaged = valid;
            for (int i = 0; i < 16; ++i)
                damaged[12 + random() % (damaged.size() - 12)] = static_cast<std::uint8_t>(random());
            files.damaged.push_back(
                zolftest::writeTempFile(damaged, stem + "-damaged" + std::to_string(variant) + ".wav"));
        }
        Bytes cut = valid;
        cut.resize(cut.size() / 2 + random() % (cut.size() / 2));
        files.damaged.push_back(zolftest::writeTempFile(cut, stem + "-cut.wav"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(corpusDirectory())) {
        if (entry.is_regular_file())
            files.hostile.push_back(entry.path());
    }
    return files;
}

TEST(PluginStress, TwoHundredPlaySeekStopCyclesLeaveNothingBehind)
{
    const StressFiles files = stressFiles();
    ASSERT_FALSE(files.hostile.empty());
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Out_Module zolfOutput = outputRecord(1);
    Out_Module waveOutput = outputRecord(2);

    // in_wave.dll first, as one of the player's own modules; in_zolf.dll
    // then takes it from its own directory.
    HMODULE waveLibrary = nullptr;
    In_Module* wave = loadModule(hostDirectory() / L"in_wave.dll", waveLibrary);
    ASSERT_NE(wave, nullptr);
    fillHostMembers(*wave, window, waveLibrary, waveOutput);
    wave->Init();
    HMODULE zolfLibrary = nullptr;
    In_Module* zolf = loadModule(hostDirectory() / L"in_zolf.dll", zolfLibrary);
    ASSERT_NE(zolf, nullptr);
    fillHostMembers(*zolf, window, zolfLibrary, zolfOutput);
    zolf->Init();

    // The files and delays differ from run to run; the seed tells them again.
    const auto seed = static_cast<std::uint32_t>(GetTickCount());
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    const auto waitPumping = [&](int ms) {
        const double until = nowMs() + ms;
        do {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(1);
        } while (nowMs() < until);
    };

    constexpr int cycles = 200;
    constexpr int warmUpCycles = 20;
    constexpr double stopBoundMs = 2000;
    double slowestStopMs = 0;
    int played = 0;
    int decoded = 0; // plays that in_zolf decoded itself
    Resources before;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const std::filesystem::path& file = files.pick(random);
        SCOPED_TRACE(file.filename().string() + ", cycle " + std::to_string(cycle));
        const int opensBefore = zolfOpens.load();
        if (zolf->Play(file.c_str()) == 0)
            ++played;
        if (zolfOpens.load() != opensBefore)
            ++decoded;
        waitPumping(static_cast<int>(random() % 60));
        if (random() % 3 != 0) {
            const int length = std::max(zolf->GetLength(), 1);
            zolf->SetOutputTime(static_cast<int>(random() % static_cast<unsigned>(length + length / 4)));
        }
        zolf->GetOutputTime();
        waitPumping(static_cast<int>(random() % 60));

        const double start = nowMs();
        zolf->Stop();
        const double stopMs = nowMs() - start;
        slowestStopMs = std::max(slowestStopMs, stopMs);
        ASSERT_LT(stopMs, stopBoundMs);
        waitPumping(0);
        if (cycle + 1 == warmUpCycles)
            before = resourcesNow();
    }
    const Resources after = resourcesNow();

    zolf->Quit();
    FreeLibrary(zolfLibrary);
    wave->Quit();
    FreeLibrary(waveLibrary);
    DestroyWindow(window);

    std::printf("%d of %d plays started, %d of them ZOLF streams; slowest Stop %.1f ms\n"
                "after %d cycles: %u handles, %llu KiB committed, %llu KiB in heaps\n"
                "after %d cycles: %u handles, %llu KiB committed, %llu KiB in heaps\n",
                played, cycles, decoded, slowestStopMs, warmUpCycles, before.handles,
                static_cast<unsigned long long>(before.committedBytes >> 10),
                static_cast<unsigned long long>(before.heapBytes >> 10), cycles, after.handles,
                static_cast<unsigned long long>(after.committedBytes >> 10),
                static_cast<unsigned long long>(after.heapBytes >> 10));
    EXPECT_GT(decoded, cycles / 4) << "too few streams decoded to stress the decode thread";
    EXPECT_GT(before.handles, 0u);
    EXPECT_GT(before.heapBytes, 0u);
    // A decoder, a thread or a file left open per cycle would show many times over.
    EXPECT_LE(after.handles, before.handles + 2);
    constexpr std::uint64_t slack = 4u << 20;
    EXPECT_LE(after.committedBytes, before.committedBytes + slack);
    EXPECT_LE(after.heapBytes, before.heapBytes + slack);
}

} // namespace
} // namespace zolfhosttest
