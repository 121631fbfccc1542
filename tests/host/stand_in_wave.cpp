// A stand-in for the player's own in_wave.dll: plays plain PCM WAVE files
// through the output module and reports every call it receives to the host.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "plugin/winamp_host.h"

namespace {

// Null until inWaveAttachRecorder sets it, and calls made before that leave no record.
void(__cdecl* recorder)(const char*) = nullptr;

void record(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// Lines are cut at 1023 characters. The recorder gets a pointer into this stack frame, so the text
// is valid only during the call.
void record(const char* format, ...)
{
    if (recorder == nullptr)
        return;
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    recorder(line);
}

std::string quotedName(const wchar_t* name)
{
    char text[1024] = "";
    if (name != nullptr)
        WideCharToMultiByte(CP_UTF8, 0, name, -1, text, sizeof text, nullptr, nullptr);
    return "\"" + std::string(text) + "\"";
}

// Declared early because the functions below need the record, while the record's definition needs
// their addresses.
In_Module& module();

struct Wave {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    int blockAlign = 0;
    std::vector<char> data;
};

// Reads a little-endian number from its highest byte down: 44 AC 00 00 in hex gives 44100. The
// caller must make sure that the bytes exist.
std::uint32_t le(const std::vector<char>& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The first fmt and data chunks; the data is cut to the file and to whole
// frames.
bool loadWave(const wchar_t* name, Wave& wave)
{
    std::ifstream file(std::filesystem::path(name), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    // The condition guarantees that a full chunk header is there, so body can't pass the end and
    // the subtractions from the file size below can't wrap.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = le(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16 && body + 16 <= bytes.size()) {
            // Format tag 1 is plain PCM; any other encoding makes the load fail.
            if (le(bytes, body, 2) != 1)
                return false;
            wave.channels = static_cast<int>(le(bytes, body + 2, 2));
            wave.rate = static_cast<int>(le(bytes, body + 4, 4));
            wave.blockAlign = static_cast<int>(le(bytes, body + 12, 2));
            wave.bits = static_cast<int>(le(bytes, body + 14, 2));
            haveFormat = wave.channels > 0 && wave.rate > 0 && wave.blockAlign > 0;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The frame size is needed to trim the data, so a data chunk before a usable format
            // can't be loaded.
            if (!haveFormat)
                return false;
            // A size beyond the end of the file is cut to what is there, then to whole frames:
            // 1002 bytes of 4-byte frames become 1000.
            std::size_t length = std::min<std::size_t>(size, bytes.size() - body);
            length -= length % static_cast<std::size_t>(wave.blockAlign);
            wave.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                             bytes.begin() + static_cast<std::ptrdiff_t>(body + length));
            return true;
        }
        if (size > bytes.size() - body)
            return false;
        // RIFF chunks start at even offsets, so an odd size is followed by a padding byte.
        at = body + size + (size & 1);
    }
    return false;
}

// The play thread reads this without a lock, so it may be replaced only after endThread has waited
// for that thread.
Wave current;
// Stays set after the thread has finished by itself, until endThread closes it, so it means that a
// play was started and not yet ended.
HANDLE thread = nullptr;
std::atomic<int> stopRequested{0};
// -1 means that no seek is waiting.
std::atomic<int> seekRequestMs{-1};
std::atomic<int> paused{0};

DWORD WINAPI playThread(LPVOID)
{
    // A write is at most 576 frames and at most 8192 bytes, but at least one frame. 4-byte frames
    // give 576 frames or 2304 bytes; 32-byte frames give 256 frames.
    const int frames = std::max(1, std::min(576, 8192 / current.blockAlign));
    const std::size_t chunk = static_cast<std::size_t>(frames * current.blockAlign);
    std::size_t position = 0;
    while (stopRequested == 0) {
        Out_Module& output = *module().outMod;
        // Fetching and clearing in one step loses no request that arrives meanwhile. Of several
        // seeks between two rounds the last one counts.
        const int seek = seekRequestMs.exchange(-1);
        if (seek >= 0) {
            output.Flush(seek);
            // Going through the frame number keeps the position on a frame boundary: 250 ms at
            // 44100 Hz is frame 11025, or byte 44100 with 4-byte frames. A seek past the end lands
            // on the end.
            const std::int64_t frame = std::int64_t{seek} * current.rate / 1000;
            position = std::min(current.data.size(), static_cast<std::size_t>(frame * current.blockAlign));
        }
        if (position >= current.data.size()) {
            // The end is reported once the output has played out its buffer, not when the last
            // byte is written. Until then the loop goes on, so a stop or a seek back still works.
            if (output.IsPlaying() == 0) {
                PostMessageW(module().hMainWindow, WM_WA_MPEG_EOF, 0, 0);
                return 0;
            }
            Sleep(5);
            continue;
        }
        const std::size_t length = std::min(chunk, current.data.size() - position);
        // The room is checked for the whole chunk, so a write doesn't exceed what the output
        // offered.
        if (output.CanWrite() >= static_cast<int>(length)) {
            output.Write(current.data.data() + position, static_cast<int>(length));
            position += length;
        } else {
            Sleep(1);
        }
    }
    return 0;
}

void endThread()
{
    if (thread == nullptr)
        return;
    stopRequested = 1;
    // The wait has no time limit; it relies on the loop looking at stopRequested in every round.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

void __cdecl config(HWND) { record("Config"); }
void __cdecl about(HWND) { record("About"); }
void __cdecl init() { record("Init"); }
void __cdecl quit()
{
    endThread();
    record("Quit");
}
void __cdecl getFileInfo(const wchar_t*, wchar_t*, int*) { record("GetFileInfo"); }
int __cdecl infoBox(const wchar_t*, HWND)
{
    record("InfoBox -> 0");
    return 0;
}
int __cdecl isOurFile(const wchar_t*)
{
    record("IsOurFile -> 0");
    return 0;
}

// Returns 0 on success and 1 if the file can't be loaded or the output is missing or refuses the
// format. The old thread must end first, since it still reads the wave that is replaced next.
int startPlay(const wchar_t* file)
{
    endThread();
    current = Wave{};
    if (!loadWave(file, current))
        return 1;
    Out_Module* output = module().outMod;
    if (output == nullptr || output->Open(current.rate, current.channels, current.bits, -1, -1) < 0)
        return 1;
    // The first argument is the bit rate in thousands and the second the sample rate in thousands:
    // 44100 Hz with 4-byte frames gives 1411 and 44.
    if (module().SetInfo != nullptr)
        module().SetInfo(static_cast<int>(std::int64_t{current.rate} * current.blockAlign * 8 / 1000),
                         current.rate / 1000, current.channels, 1);
    // These must be reset before the thread starts. endThread leaves the stop flag at 1, which
    // would end the new thread at once, and an old seek would move its start.
    stopRequested = 0;
    seekRequestMs = -1;
    paused = 0;
    thread = CreateThread(nullptr, 0, playThread, nullptr, 0, nullptr);
    return 0;
}

// Logged on entry too: what the output saw before is the caller's doing.
int __cdecl play(const wchar_t* file)
{
    record("PlayBegins %s", quotedName(file).c_str());
    const int result = startPlay(file);
    record("Play %s -> %d", quotedName(file).c_str(), result);
    return result;
}

void __cdecl pause()
{
    // The play thread doesn't look at this flag. Pausing works through the output, which stops
    // draining until CanWrite offers too little room.
    paused = 1;
    if (module().outMod != nullptr)
        module().outMod->Pause(1);
    record("Pause");
}

void __cdecl unPause()
{
    paused = 0;
    if (module().outMod != nullptr)
        module().outMod->Pause(0);
    record("UnPause");
}

int __cdecl isPaused()
{
    record("IsPaused -> %d", paused.load());
    return paused;
}

void __cdecl stop()
{
    // Read before endThread clears the handle. Close follows the wait so that the thread can't use
    // a closed output, and a second Stop doesn't close again.
    const bool playing = thread != nullptr;
    endThread();
    if (playing && module().outMod != nullptr)
        module().outMod->Close();
    record("Stop");
}

int __cdecl getLength()
{
    // Computed in 64 bits from whole frames: 441000 bytes of 4-byte frames are 110250 frames, or
    // 2500 ms at 44100 Hz. Without a loaded format the length is 0.
    const int length = current.rate > 0 && current.blockAlign > 0
                           ? static_cast<int>(std::int64_t{static_cast<std::int64_t>(current.data.size())} /
                                              current.blockAlign * 1000 / current.rate)
                           : 0;
    record("GetLength -> %d", length);
    return length;
}

int __cdecl getOutputTime()
{
    const int time = thread != nullptr && module().outMod != nullptr ? module().outMod->GetOutputTime() : 0;
    record("GetOutputTime -> %d", time);
    return time;
}

void __cdecl setOutputTime(int timeMs)
{
    // The request is just left here; the play thread does the flush and the move in its next
    // round. With no thread running it waits until the next play discards it.
    seekRequestMs = timeMs;
    record("SetOutputTime %d", timeMs);
}

int outputId() { return module().outMod != nullptr ? static_cast<int>(module().outMod->id) : 0; }

void __cdecl setVolume(int volume)
{
    // Recorded before it is passed on, so this line comes ahead of the output's own. The id tells
    // which output record is in use, with 0 for none.
    record("SetVolume %d outMod=%d", volume, outputId());
    if (module().outMod != nullptr)
        module().outMod->SetVolume(volume);
}

void __cdecl setPan(int pan)
{
    record("SetPan %d outMod=%d", pan, outputId());
    if (module().outMod != nullptr)
        module().outMod->SetPan(pan);
}

void __cdecl eqSet(int on, char data[10], int preamp)
{
    // The last band stands for the whole array, and -1 shows that no array was passed.
    record("EQSet %d %d %d", on, data != nullptr ? data[9] : -1, preamp);
}

char description[] = "Stand-in WAVE player";
// Extension and description alternate, each ended by a null. The literal's own final null adds the
// empty entry that ends the list.
char extensions[] = "WAV\0Waveform Audio (*.WAV)\0";

In_Module& module()
{
    // Built at the first call and shared from then on. The host and the functions above use this
    // same object, so an outMod or SetInfo stored in it takes effect at their next call.
    static In_Module record = {
        IN_UNICODE | 0x100, description, nullptr, nullptr, extensions, 1, 1, config, about, init, quit,
        getFileInfo, infoBox, isOurFile, play, pause, unPause, isPaused, stop, getLength, getOutputTime,
        setOutputTime, setVolume, setPan, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, eqSet, nullptr, nullptr};
    return record;
}

} // namespace

extern "C" __declspec(dllexport) In_Module* __cdecl winampGetInModule2() { return &module(); }

// Exported under its plain name so that the host can look it up. Calls are reported from the
// moment this sets the recorder.
extern "C" __declspec(dllexport) void __cdecl inWaveAttachRecorder(void(__cdecl* newRecorder)(const char*))
{
    recorder = newRecorder;
}
