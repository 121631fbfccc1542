/*
 * Simulates a sound device with byte counters and a clock instead of real audio. The functions in
 * the Out_Module records forward to one shared ScriptedOutput, so both records drive the same
 * buffer. No thread drains that buffer: calls that depend on the position first run advance, which
 * turns the real time since the last call into played periods. configure has to come before the
 * other calls, because they use the log and the rules without a check. One mutex guards the device
 * and capture state, while the hang and its release work outside it through atomics.
 */
#include "tests/host/scripted_output.h"

#include <malloc.h>

#include <algorithm>

namespace zolfhost {

namespace {

// The records hold plain function pointers, which carry no object, so the functions below find the
// device through this.
ScriptedOutput& device() { return ScriptedOutput::instance(); }

int __cdecl outOpen(int rate, int channels, int bits, int bufferMs, int prebufferMs)
{
    return device().open(rate, channels, bits, bufferMs, prebufferMs);
}
void __cdecl outClose() { device().close(); }
int __cdecl outWrite(char* buffer, int length) { return device().write(buffer, length); }
int __cdecl outCanWrite() { return device().canWrite(); }
int __cdecl outIsPlaying() { return device().isPlayingCall(); }
int __cdecl outPause(int pause) { return device().pause(pause); }
void __cdecl outSetVolume(int volume) { device().setVolume(volume); }
void __cdecl outSetPan(int pan) { device().setPan(pan); }
void __cdecl outFlush(int timeMs) { device().flush(timeMs); }
int __cdecl outGetOutputTime() { return device().getOutputTime(); }
int __cdecl outGetWrittenTime() { return device().getWrittenTime(); }
void __cdecl outWindow(HWND) {}
void __cdecl outNothing() {}

char outputDescription[] = "ZOLF test host output";

bool contains(const std::vector<int>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

ScriptedOutput& ScriptedOutput::instance()
{
    static ScriptedOutput output;
    return output;
}

ScriptedOutput::ScriptedOutput()
{
    // The ids become 1 and 2, and everything else is equal. The device itself can't tell through
    // which record a call came.
    for (int i = 0; i < 2; ++i) {
        records[i] = Out_Module{0x10,       outputDescription, i + 1,        nullptr,      nullptr,
                                outWindow,  outWindow,         outNothing,   outNothing,   outOpen,
                                outClose,   outWrite,          outCanWrite,  outIsPlaying, outPause,
                                outSetVolume, outSetPan,       outFlush,     outGetOutputTime,
                                outGetWrittenTime};
    }
}

void ScriptedOutput::configure(const OutputRules& newRules, CallLog& newLog)
{
    std::lock_guard<std::mutex> lock(mutex);
    rules = newRules;
    log = &newLog;
}

Out_Module& ScriptedOutput::record(int id) { return records[id == 2 ? 1 : 0]; }

// The caller must hold the mutex. With 1024 frames at 44100 Hz a period lasts about 23220 us; 10
// ms of real time at speed 4 add 40000 us, so one period is played and about 16780 us wait for the
// next call.
void ScriptedOutput::advance()
{
    const double now = log->steadyMs();
    const double elapsedUs = (now - lastRealMs) * 1000.0 * rules.speed;
    // Moved on even if nothing plays, so that paused or closed time isn't caught up later.
    lastRealMs = now;
    // Tested before played is advanced, so the device counts as dry only at a call after the one
    // that emptied it. Having written nothing yet isn't running dry.
    if (opened && !paused && written > 0 && played >= written)
        ranDry = true;
    if (!opened || paused || played >= written) {
        pendingUs = 0; // a starved or paused device loses no audio
        return;
    }
    pendingUs += elapsedUs;
    const double periodUs = rules.periodFrames * 1e6 / format.rate;
    const auto periods = static_cast<std::int64_t>(pendingUs / periodUs);
    if (periods > 0) {
        pendingUs -= static_cast<double>(periods) * periodUs;
        // The limit lets the last, partly filled period finish without playing more than was
        // written.
        played = std::min(written, played + periods * rules.periodFrames * blockAlign);
    }
}

int ScriptedOutput::freeBytes() const
{
    // Write accepts more than fits, so the fill can exceed the capacity; the clamp keeps the
    // result from going negative.
    return opened ? static_cast<int>(std::max<std::int64_t>(0, capacity - (written - played))) : 0;
}

std::int64_t ScriptedOutput::bytesToMs(std::int64_t bytes) const
{
    // Bytes become whole frames before they become time: 17640 bytes of 4-byte frames are 4410
    // frames, or 100 ms at 44100 Hz. The rate is 0 until the first Open, hence the guard.
    return opened ? bytes / blockAlign * 1000 / format.rate : 0;
}

int ScriptedOutput::open(int rate, int channels, int bits, int bufferMs, int prebufferMs)
{
    std::lock_guard<std::mutex> lock(mutex);
    const bool usable = rate > 0 && rate <= 768000 && channels > 0 && channels <= 32 &&
                        (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    // A refused Open returns before anything changes, so a device that was already open keeps its
    // state.
    if (!usable || contains(rules.refusedRates, rate) || contains(rules.refusedBits, bits)) {
        log->add("out", "Open %d %d %d %d %d -> -1", rate, channels, bits, bufferMs, prebufferMs);
        return -1;
    }
    opened = true;
    paused = false;
    format = CapturedFormat{rate, channels, bits};
    blockAlign = channels * bits / 8;
    const std::int64_t byteRate = std::int64_t{rate} * blockAlign;
    const std::int64_t wanted = rules.bufferBytes > 0 ? rules.bufferBytes : byteRate * rules.bufferMs / 1000;
    // The buffer is cut to whole frames but holds at least one. Its size comes from the rules; the
    // caller's bufferMs is just logged. 16-bit stereo at 44100 Hz with 1000 ms gives 176400 bytes
    // and a latency of 1000.
    capacity = std::max<std::int64_t>(blockAlign, wanted / blockAlign * blockAlign);
    written = played = 0;
    baseMs = 0;
    pendingUs = 0;
    ranDry = false;
    lastRealMs = log->steadyMs();
    const int latencyMs = static_cast<int>(capacity * 1000 / byteRate);
    log->add("out", "Open %d %d %d %d %d -> %d", rate, channels, bits, bufferMs, prebufferMs, latencyMs);
    return latencyMs;
}

void ScriptedOutput::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    opened = false;
    log->add("out", "Close");
}

int ScriptedOutput::write(const char* buffer, int length)
{
    std::lock_guard<std::mutex> lock(mutex);
    advance();
    // Taken after advance and before the new bytes are added, so it is the room the caller could
    // have known about.
    const int room = freeBytes();
    log->add("out", "Write %d -> 0", length);
    if (length <= 0)
        return 0;
    if (!opened)
        ++capture.writesWhileClosed;
    if (length > 8192)
        ++capture.oversizeWrites;
    // Breaches are counted, not refused: the data is still captured and queued in full, and the
    // caller gets 0.
    if (length > room)
        ++capture.overruns;
    // The first Write to an open device fixes the format, and a later Open with another one
    // doesn't change it.
    if (!captureFormatKnown && opened) {
        capture.format = format;
        captureFormatKnown = true;
    }
    if (ranDry)
        ++capture.underruns;
    // Cleared by the write that ends the gap, so one gap counts as one underrun.
    ranDry = false;
    ++capture.writes;
    capture.largestWrite = std::max(capture.largestWrite, length);
    capture.byteCount += length;
    if (rules.keepBytes)
        capture.bytes.insert(capture.bytes.end(), buffer, buffer + length);
    written += length;
    return 0;
}

int ScriptedOutput::canWrite()
{
    // The exchange disarms the hang as it fires, so one request hangs one call. It must come
    // before the lock, or the thread would keep the device's mutex for good.
    if (hangArmed.exchange(false))
        hangHoldingTheHeapLock();
    std::lock_guard<std::mutex> lock(mutex);
    advance();
    ++capture.canWrites;
    const int room = freeBytes();
    log->add("out", "CanWrite -> %d", room);
    return room;
}

int ScriptedOutput::isPlayingCall()
{
    std::lock_guard<std::mutex> lock(mutex);
    advance();
    const int playing = opened && played < written ? 1 : 0;
    log->add("out", "IsPlaying -> %d", playing);
    return playing;
}

// The same test as isPlayingCall but without a log line, so it leaves no trace among the output
// calls.
bool ScriptedOutput::isPlaying()
{
    std::lock_guard<std::mutex> lock(mutex);
    advance();
    return opened && played < written;
}

int ScriptedOutput::pause(int pause)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The time up to this moment is accounted under the old state before the flag changes.
    advance();
    const int was = paused ? 1 : 0;
    paused = pause != 0;
    log->add("out", "Pause %d -> %d", pause, was);
    return was;
}

void ScriptedOutput::setVolume(int volume)
{
    std::lock_guard<std::mutex> lock(mutex);
    log->add("out", "SetVolume %d", volume);
}

void ScriptedOutput::setPan(int pan)
{
    std::lock_guard<std::mutex> lock(mutex);
    log->add("out", "SetPan %d", pan);
}

void ScriptedOutput::flush(int timeMs)
{
    std::lock_guard<std::mutex> lock(mutex);
    advance();
    // Queued audio is dropped and the position restarts from timeMs, but the capture keeps all
    // bytes written before. The log line gives their count, which marks where the flush falls in
    // the captured data.
    written = played = 0;
    pendingUs = 0;
    ranDry = false;
    baseMs = timeMs;
    log->add("out", "Flush %d captured=%lld", timeMs, static_cast<long long>(capture.byteCount));
}

int ScriptedOutput::getOutputTime()
{
    std::lock_guard<std::mutex> lock(mutex);
    advance();
    const auto time = static_cast<int>(baseMs + bytesToMs(played));
    log->add("out", "GetOutputTime -> %d", time);
    return time;
}

int ScriptedOutput::getWrittenTime()
{
    std::lock_guard<std::mutex> lock(mutex);
    advance();
    const auto time = static_cast<int>(baseMs + bytesToMs(written));
    log->add("out", "GetWrittenTime -> %d", time);
    return time;
}

void ScriptedOutput::hangNextCanWrite() { hangArmed = true; }

// Called outside the device's lock, so that the host's own thread can go on
// using the device once this one is killed.
void ScriptedOutput::hangHoldingTheHeapLock()
{
    const auto heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    log->add("out", "CanWrite hangs holding the heap lock");
    // The handle is kept only if the lock was really taken, so the release never unlocks a heap
    // that wasn't locked here.
    if (HeapLock(heap))
        abandonedHeap = heap;
    for (;;)
        Sleep(INFINITE);
}

// Wine's critical sections take no note of who leaves them, so the host's
// thread can release what the killed one held.
void ScriptedOutput::releaseAbandonedHeapLock()
{
    // Taking the handle out makes a second call do nothing.
    const HANDLE heap = abandonedHeap.exchange(nullptr);
    if (heap == nullptr)
        return;
    HeapUnlock(heap);
    log->add("note", "abandoned heap lock released");
}

void ScriptedOutput::beginCapture()
{
    std::lock_guard<std::mutex> lock(mutex);
    capture = Capture{};
    captureFormatKnown = false;
}

Capture ScriptedOutput::takeCapture()
{
    std::lock_guard<std::mutex> lock(mutex);
    Capture taken = std::move(capture);
    // Moving leaves the plain counters as they were, so the capture is reset explicitly for the
    // next play.
    capture = Capture{};
    captureFormatKnown = false;
    return taken;
}

} // namespace zolfhost
