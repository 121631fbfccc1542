#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "plugin/winamp_host.h"
#include "tests/host/call_log.h"

namespace zolfhost {

// What the simulated output accepts and how fast it plays.
struct OutputRules {
    std::vector<int> refusedRates;
    std::vector<int> refusedBits;
    double speed = 1.0;      // playback runs this many times real time
    int bufferMs = 1000;     // device buffer, unless bufferBytes is given
    int bufferBytes = 0;
    int periodFrames = 1024; // the device plays its buffer in periods of this many frames
    bool keepBytes = true;   // false: what is written is counted, not kept
};

struct CapturedFormat {
    int rate = 0;
    int channels = 0;
    int bits = 0;
};

// What was written while one file played.
struct Capture {
    CapturedFormat format; // of the output that was open at the first Write
    std::vector<std::uint8_t> bytes; // empty unless the rules keep them
    std::int64_t byteCount = 0;
    int writes = 0;
    int canWrites = 0;
    int largestWrite = 0;
    int oversizeWrites = 0; // more than 8192 bytes
    int overruns = 0;       // more than CanWrite allowed
    int writesWhileClosed = 0;
    int underruns = 0; // writes after the device had played all it had
};

// An output module over a simulated sound device: Write fills the device
// buffer, which drains a period at a time at the configured multiple of
// real time, so that CanWrite, IsPlaying, GetOutputTime and GetWrittenTime
// behave like those of a real output. Every call is logged. Two records
// share the device, told apart by their id: 1 for in_zolf, 2 for in_wave.
class ScriptedOutput {
public:
    static ScriptedOutput& instance();

    void configure(const OutputRules& rules, CallLog& log);
    Out_Module& record(int id);

    void beginCapture();
    Capture takeCapture();
    bool isPlaying();

    // The next CanWrite never returns, and holds the C runtime's heap lock,
    // as a thread killed inside malloc or free leaves it.
    void hangNextCanWrite();
    // Once the thread that hung has been killed, frees the heap lock it left
    // held, so that the rest of the run can allocate.
    void releaseAbandonedHeapLock();

    // The Out_Module members.
    int open(int rate, int channels, int bits, int bufferMs, int prebufferMs);
    void close();
    int write(const char* buffer, int length);
    int canWrite();
    int isPlayingCall();
    int pause(int pause);
    void setVolume(int volume);
    void setPan(int pan);
    void flush(int timeMs);
    int getOutputTime();
    int getWrittenTime();

private:
    ScriptedOutput();
    void advance(); // plays what the time since the last call allows
    [[noreturn]] void hangHoldingTheHeapLock();
    int freeBytes() const;
    std::int64_t bytesToMs(std::int64_t bytes) const;

    std::mutex mutex;
    OutputRules rules;
    CallLog* log = nullptr;
    Out_Module records[2];

    bool opened = false;
    bool paused = false;
    CapturedFormat format;
    int blockAlign = 1;
    std::int64_t capacity = 0;
    std::int64_t written = 0; // bytes since Open or Flush
    std::int64_t played = 0;
    int baseMs = 0;           // output time at Open or Flush
    double pendingUs = 0;     // simulated playing time not yet a whole period
    double lastRealMs = 0;
    bool ranDry = false;      // all written was played while time went on

    std::atomic<bool> hangArmed{false};
    std::atomic<HANDLE> abandonedHeap{nullptr};

    Capture capture;
    bool captureFormatKnown = false;
};

} // namespace zolfhost
