/*
 * Drives the plugins through one scenario and leaves a log of all that happened. runHost sets the
 * log first, because the callbacks reach it through a global, then makes the window, loads
 * in_wave.dll if it is there, and loads in_zolf.dll. Each plugin's record gets its host members
 * before its Init. Player then takes the items one by one: it starts the file, performs the timed
 * actions while pumping messages, stops the module and reports what the output captured. The log
 * is written at the end, on an early return and from the crash handler alike.
 */
#include "tests/host/host_runner.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/host/import_redirect.h"

namespace zolfhost {

namespace {

// The host callbacks are plain functions; they reach the run through these.
CallLog* hostLog = nullptr;
HWND mainWindow = nullptr;
bool dspActive = false;
// Atomic because a decode loop can raise it from its own thread while Player resets and reads it.
std::atomic<int> dspQueries{0};

void __cdecl setInfo(int kbps, int khz, int channels, int synchronised)
{
    hostLog->add("host", "SetInfo %d %d %d %d", kbps, khz, channels, synchronised);
}
// Logs the same values as setInfo under another name. It has to be a function of its own, since
// Player::play compares addresses to tell whose SetInfo the in_wave record holds.
void __cdecl setInfoForWave(int kbps, int khz, int channels, int synchronised)
{
    hostLog->add("host", "SetInfo.wave %d %d %d %d", kbps, khz, channels, synchronised);
}
void __cdecl saVsaInit(int maxLatencyMs, int rate) { hostLog->add("host", "SAVSAInit %d %d", maxLatencyMs, rate); }
void __cdecl saVsaDeInit() { hostLog->add("host", "SAVSADeInit"); }
void __cdecl saAddPcmData(void*, int channels, int bits, int timestamp)
{
    hostLog->add("host", "SAAddPCMData %d %d %d", channels, bits, timestamp);
}
int __cdecl saGetMode()
{
    hostLog->add("host", "SAGetMode -> 0");
    return 0;
}
int __cdecl saAdd(void*, int timestamp, int csa)
{
    hostLog->add("host", "SAAdd %d %d -> 0", timestamp, csa);
    return 0;
}
void __cdecl vsaAddPcmData(void*, int channels, int bits, int timestamp)
{
    hostLog->add("host", "VSAAddPCMData %d %d %d", channels, bits, timestamp);
}
int __cdecl vsaGetMode(int*, int*)
{
    hostLog->add("host", "VSAGetMode -> 0");
    return 0;
}
int __cdecl vsaAdd(void*, int timestamp)
{
    hostLog->add("host", "VSAAdd %d -> 0", timestamp);
    return 0;
}
void __cdecl vsaSetInfo(int rate, int channels) { hostLog->add("host", "VSASetInfo %d %d", rate, channels); }
// Called on every pass of a decode loop, so counted rather than logged.
int __cdecl dspIsActive()
{
    ++dspQueries;
    return dspActive ? 1 : 0;
}
// Returns the sample count it was given and leaves the buffer alone, so switching the DSP on
// changes the path through the plugin but not the sound.
int __cdecl dspDoSamples(short*, int samples, int bits, int channels, int rate)
{
    hostLog->add("host", "dsp_dosamples %d %d %d %d -> %d", samples, bits, channels, rate, samples);
    return samples;
}
void __cdecl recordWaveCall(const char* line) { hostLog->add("wave", "%s", line); }

// Message boxes never block the host: the plugin's calls land here.
int WINAPI messageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    // The owner is logged by role, because a window handle differs from run to run and a test
    // could not compare it.
    const char* ownerName = owner == mainWindow ? "main" : owner == nullptr ? "none" : "other";
    hostLog->add("box", "MessageBoxW owner=%s type=%u caption=%s text=%s -> 1", ownerName, type,
                 quoted(utf8(caption)).c_str(), quoted(utf8(text)).c_str());
    return IDOK;
}

// The window the plugins post to. Under Wine, making it now and then fails
// for the whole life of a process (while another program's exit takes the
// desktop down); the run then ends with its own exit code, to be tried again.
HWND createMessageWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ZolfTestHost";
    RegisterClassW(&windowClass);
    // HWND_MESSAGE makes a message-only window: it is never shown, yet posted messages reach the
    // queue of the thread that made it. Play must therefore run on that same thread. A failed
    // class registration is not checked separately; it shows up here as a null window.
    return CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
}

struct LoadedModule {
    HMODULE library = nullptr;
    In_Module* record = nullptr;
};

// There are three outcomes: no library, a library without a record, or both. Callers test the
// record before using the plugin and the library before freeing it, and the library is theirs to
// free.
LoadedModule loadModule(const std::filesystem::path& path)
{
    LoadedModule loaded;
    loaded.library = LoadLibraryW(path.c_str());
    if (loaded.library == nullptr)
        return loaded;
    const auto entry =
        reinterpret_cast<GetInModule2>(reinterpret_cast<void*>(GetProcAddress(loaded.library, "winampGetInModule2")));
    if (entry != nullptr)
        loaded.record = entry();
    return loaded;
}

// Tells whether the plugin handed over its record with these members still null. It has to be
// asked before fillHostMembers, which sets them.
bool hostMembersEmpty(const In_Module& record)
{
    return record.hMainWindow == nullptr && record.hDllInstance == nullptr && record.SAVSAInit == nullptr &&
           record.SAVSADeInit == nullptr && record.SAAddPCMData == nullptr && record.SAGetMode == nullptr &&
           record.SAAdd == nullptr && record.VSAAddPCMData == nullptr && record.VSAGetMode == nullptr &&
           record.VSAAdd == nullptr && record.VSASetInfo == nullptr && record.dsp_isactive == nullptr &&
           record.dsp_dosamples == nullptr && record.SetInfo == nullptr && record.outMod == nullptr;
}

// Must run after the message window is made, since the handle is copied here, and before the
// plugin's Init. The record keeps a plain pointer to the output, so the output has to outlive the
// plugin's use of it.
void fillHostMembers(In_Module& record, HMODULE library, Out_Module& output,
                     void(__cdecl* setInfoCall)(int, int, int, int))
{
    record.hMainWindow = mainWindow;
    record.hDllInstance = library;
    record.outMod = &output;
    record.SetInfo = setInfoCall;
    record.SAVSAInit = saVsaInit;
    record.SAVSADeInit = saVsaDeInit;
    record.SAAddPCMData = saAddPcmData;
    record.SAGetMode = saGetMode;
    record.SAAdd = saAdd;
    record.VSAAddPCMData = vsaAddPcmData;
    record.VSAGetMode = vsaGetMode;
    record.VSAAdd = vsaAdd;
    record.VSASetInfo = vsaSetInfo;
    record.dsp_isactive = dspIsActive;
    record.dsp_dosamples = dspDoSamples;
}

// "WAV|ZOLF Audio File (*.WAV)": the pairs up to the empty string.
std::string extensionList(const char* list)
{
    std::string out;
    // The list holds strings that each end in a zero, with an empty one closing it. From "WAV" the
    // step is 3 + 1 characters, to the start of the description; the step after that lands on the
    // empty string and ends the loop. A null list gives an empty text.
    for (const char* s = list; s != nullptr && *s != '\0'; s += std::strlen(s) + 1)
        out += (out.empty() ? "" : "|") + std::string(s);
    return out;
}

void logRecord(const In_Module& record, bool hostMembersWereEmpty)
{
    hostLog->add("note", "record version=0x%08X description=%s extensions=%s seekable=%d usesOutput=%d "
                         "hostMembersEmpty=%d",
                 static_cast<unsigned>(record.version), quoted(record.description ? record.description : "").c_str(),
                 quoted(extensionList(record.FileExtensions)).c_str(), record.is_seekable, record.UsesOutputPlug,
                 hostMembersWereEmpty ? 1 : 0);
}

// Asks about the names to claim in every scenario, and makes the remaining calls only when the
// scenario wants an inspection. It runs after Init and before the first play.
void inspect(const Scenario& scenario, In_Module& zolf)
{
    for (const std::wstring& name : scenario.namesToClaim)
        hostLog->add("zolf", "IsOurFile %s -> %d", quoted(utf8(name.c_str())).c_str(), zolf.IsOurFile(name.c_str()));
    if (!scenario.inspect)
        return;
    wchar_t title[64];
    // Fills the title with 63 marks and a closing zero, and the length with an unlikely number, so
    // that a change GetFileInfo makes to either shows in the comparison below.
    std::fill(std::begin(title), std::end(title), L'#');
    title[63] = L'\0';
    int lengthMs = -12345;
    zolf.GetFileInfo(L"C:\\music\\song.wav", title, &lengthMs);
    const bool untouched = std::wstring(title) == std::wstring(63, L'#') && lengthMs == -12345;
    hostLog->add("zolf", "GetFileInfo untouched=%d", untouched ? 1 : 0);
    hostLog->add("zolf", "InfoBox -> %d", zolf.InfoBox(L"C:\\music\\song.wav", mainWindow));
    zolf.About(mainWindow);
    hostLog->add("zolf", "About");
    zolf.Config(mainWindow);
    hostLog->add("zolf", "Config");
}

// Plays one item at a time on the thread that owns the message window. It holds references only,
// so the scenario and both records must outlive it.
class Player {
public:
    Player(const Scenario& scenario, In_Module& zolf, In_Module* wave)
        : scenario(scenario), zolf(zolf), wave(wave)
    {
    }

    // Runs one item from Play to Stop. The loop ends at the end-of-stream message, a scripted
    // stop, the timeout, or a failed Play whose actions are all done; whichever it is, the module
    // is stopped exactly once before the capture is taken.
    void play(const PlayItem& item, int number)
    {
        ScriptedOutput& output = ScriptedOutput::instance();
        // The capture, the clock and the counters start afresh before the plugin is called, so
        // that whatever Play itself triggers already counts towards this item.
        output.beginCapture();
        hostLog->restartClock(scenario.output.speed);
        dspQueries = 0;
        stopped = false;

        const std::string name = quoted(utf8(item.file.c_str()));
        hostLog->add("note", "play n=%d", number);
        // The answer is only logged: Play is called even for a file the plugin does not claim.
        const int claimed = zolf.IsOurFile(item.file.c_str());
        hostLog->add("zolf", "IsOurFile %s -> %d", name.c_str(), claimed);
        const int result = zolf.Play(item.file.c_str());
        hostLog->add("zolf", "Play %s -> %d", name.c_str(), result);
        hostLog->add("zolf", "GetLength -> %d", zolf.GetLength());

        std::size_t nextAction = 0;
        for (;;) {
            // Comes before the actions, so an announced end drops those that are not yet due.
            if (pumpMessages())
                break;
            // Catches up on all actions that have fallen due, in list order. Only the next one is
            // looked at, so the list must be sorted by time: an action at 100 placed after one at
            // 500 would wait until 500.
            while (nextAction < item.actions.size() && item.actions[nextAction].atMs <= hostLog->simulatedMs())
                perform(item.actions[nextAction++]);
            // After a failed Play no end of stream can be counted on, so the loop leaves once the
            // script is used up. The actions still run, which shows how the plugin answers them
            // with nothing playing.
            if (stopped || (result != 0 && nextAction == item.actions.size()))
                break;
            // The limit is in real time, unlike the times of the actions, so a faster simulated
            // speed does not shorten it.
            if (hostLog->realMs() > scenario.timeoutMs) {
                hostLog->add("note", "timeout");
                break;
            }
            waitForWork(item, nextAction);
        }
        // The player stops the module after the end of the file, too.
        if (!stopped)
            timedStop();
        // Takes out what was posted before or during Stop. An end-of-stream message left in the
        // queue would end the next item's loop on its first pass.
        pumpMessages();
        hostLog->add("zolf", "GetLength -> %d", zolf.GetLength());
        if (wave != nullptr) {
            // in_wave started with setInfoForWave and the output record numbered 2. Finding
            // setInfo here means its record now holds the function that was given to in_zolf.
            const char* setInfoOwner = wave->SetInfo == setInfo ? "zolf" : wave->SetInfo == setInfoForWave ? "wave"
                                                                                                          : "other";
            hostLog->add("note", "wave-record outMod=%d SetInfo=%s", wave->outMod ? static_cast<int>(wave->outMod->id) : 0,
                         setInfoOwner);
        }
        hostLog->add("note", "dsp_isactive calls=%d", dspQueries.load());
        finishCapture(output.takeCapture(), number);
    }

private:
    // Until a message arrives, the next action falls due or the time allowed
    // runs out: waking every millisecond instead would add to the process's
    // CPU time, which a benchmark measures.
    void waitForWork(const PlayItem& item, std::size_t nextAction) const
    {
        double waitMs = scenario.timeoutMs - hostLog->realMs();
        // Action times are simulated and the wait is real, hence the division. At speed 4, an
        // action at 1000 seen at 600 is 400 / 4 = 100 ms away.
        if (nextAction < item.actions.size())
            waitMs = std::min(waitMs, (item.actions[nextAction].atMs - hostLog->simulatedMs()) / scenario.output.speed);
        // Rounds up, since a wait of 0.4 ms cut to 0 would spin until the action fell due. The
        // lower bound keeps an overdue action from giving a negative number, which cannot be
        // converted to a DWORD; the upper one has the loop look again at least once a second.
        const auto timeoutMs = static_cast<DWORD>(std::clamp(std::ceil(waitMs), 0.0, 1000.0));
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, QS_ALLINPUT);
    }

    // True when the end of the stream was announced.
    bool pumpMessages()
    {
        bool ended = false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Caught here instead of being dispatched, as the window's default procedure would do
            // nothing with it. Draining goes on afterwards, so a second announcement would be
            // logged as well.
            if (message.message == WM_WA_MPEG_EOF) {
                hostLog->add("msg", "EOF %u %ld playing=%d", static_cast<unsigned>(message.wParam),
                             static_cast<long>(message.lParam), ScriptedOutput::instance().isPlaying() ? 1 : 0);
                ended = true;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return ended;
    }

    // Measures Stop in real milliseconds, whatever the simulated speed. Setting the flag
    // afterwards keeps play from stopping the module again when the script already did.
    void timedStop()
    {
        const double start = hostLog->realMs();
        zolf.Stop();
        // Comes after Stop has returned, so that Stop itself has to cope with a heap lock left
        // behind by a killed thread.
        ScriptedOutput::instance().releaseAbandonedHeapLock();
        hostLog->add("zolf", "Stop took=%d", static_cast<int>(hostLog->realMs() - start));
        stopped = true;
    }

    // Makes its calls back to back, with no message pumped in between. IsPaused is asked after
    // UnPause, so its answer describes the resumed state, and the seek leaves playback at the new
    // position.
    void callEveryRoutedMember(int seekMs)
    {
        zolf.Pause();
        hostLog->add("zolf", "Pause");
        zolf.UnPause();
        hostLog->add("zolf", "UnPause");
        hostLog->add("zolf", "IsPaused -> %d", zolf.IsPaused());
        hostLog->add("zolf", "GetLength -> %d", zolf.GetLength());
        hostLog->add("zolf", "GetOutputTime -> %d", zolf.GetOutputTime());
        zolf.SetOutputTime(seekMs);
        hostLog->add("zolf", "SetOutputTime %d", seekMs);
        zolf.SetVolume(200);
        hostLog->add("zolf", "SetVolume 200");
        zolf.SetPan(-30);
        hostLog->add("zolf", "SetPan -30");
        equalise();
    }

    void equalise()
    {
        char bands[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        zolf.EQSet(1, bands, 5);
        hostLog->add("zolf", "EQSet 1 5");
    }

    // Each call is logged once it has returned, so callbacks it causes on the way stand above it
    // in the log; tests rely on this to see that Stop closed the output first. An unknown name
    // does nothing and leaves no line.
    void perform(const Action& action)
    {
        if (action.name == "seek") {
            zolf.SetOutputTime(action.value);
            hostLog->add("zolf", "SetOutputTime %d", action.value);
        } else if (action.name == "pause") {
            zolf.Pause();
            hostLog->add("zolf", "Pause");
        } else if (action.name == "unpause") {
            zolf.UnPause();
            hostLog->add("zolf", "UnPause");
        } else if (action.name == "stop") {
            timedStop();
        } else if (action.name == "query") {
            hostLog->add("zolf", "GetOutputTime -> %d", zolf.GetOutputTime());
            hostLog->add("zolf", "GetLength -> %d", zolf.GetLength());
            hostLog->add("zolf", "IsPaused -> %d", zolf.IsPaused());
        } else if (action.name == "members") {
            callEveryRoutedMember(action.value);
        } else if (action.name == "volume") {
            zolf.SetVolume(action.value);
            hostLog->add("zolf", "SetVolume %d", action.value);
        } else if (action.name == "pan") {
            zolf.SetPan(action.value);
            hostLog->add("zolf", "SetPan %d", action.value);
        } else if (action.name == "eq") {
            equalise();
        } else if (action.name == "hang") {
            // Only arms the hang. The output gets stuck when the plugin next calls CanWrite, not
            // here.
            ScriptedOutput::instance().hangNextCanWrite();
            hostLog->add("note", "output hangs at the next CanWrite");
        }
    }

    // Logs the counts for every item, and writes the sound as a WAV file only when a prefix is
    // set. Prefix "out" and item 2 give "out-2.wav".
    void finishCapture(const Capture& capture, int number)
    {
        hostLog->add("note",
                     "capture n=%d bytes=%lld writes=%d largest=%d oversize=%d overruns=%d closedWrites=%d "
                     "canWrites=%d underruns=%d rate=%d channels=%d bits=%d",
                     number, static_cast<long long>(capture.byteCount), capture.writes, capture.largestWrite,
                     capture.oversizeWrites, capture.overruns, capture.writesWhileClosed, capture.canWrites,
                     capture.underruns, capture.format.rate, capture.format.channels, capture.format.bits);
        if (scenario.capturePrefix.empty())
            return;
        std::ofstream file(std::filesystem::path(scenario.capturePrefix + L"-" + std::to_wstring(number) + L".wav"),
                           std::ios::binary);
        // WAV fields are little-endian, so the low byte goes first: 0x1234 is written as 34 12.
        // u32 sends its lower half first for the same reason.
        const auto u16 = [&](unsigned v) { file.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); };
        const auto u32 = [&](std::uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        const auto size = static_cast<std::uint32_t>(capture.bytes.size());
        // Bytes per sample frame: 2 channels of 16 bits make 4, and at 44100 Hz the byte rate
        // below becomes 176400.
        const unsigned blockAlign = static_cast<unsigned>(capture.format.channels * capture.format.bits / 8);
        file.write("RIFF", 4);
        // The RIFF size leaves out its own 8-byte header. The 36 is 4 for "WAVE", 24 for the
        // format chunk and 8 for the data chunk's header, so 1000 bytes of sound give 1036.
        u32(36 + size);
        file.write("WAVEfmt ", 8);
        u32(16);
        // Format tag 1 stands for uncompressed PCM.
        u16(1);
        u16(static_cast<unsigned>(capture.format.channels));
        u32(static_cast<std::uint32_t>(capture.format.rate));
        u32(static_cast<std::uint32_t>(capture.format.rate) * blockAlign);
        u16(blockAlign);
        u16(static_cast<unsigned>(capture.format.bits));
        file.write("data", 4);
        u32(size);
        file.write(reinterpret_cast<const char*>(capture.bytes.data()), static_cast<std::streamsize>(size));
    }

    const Scenario& scenario;
    In_Module& zolf;
    In_Module* wave;
    bool stopped = false;
};

void writeLog(const Scenario& scenario)
{
    const std::string text = hostLog->text();
    if (scenario.logFile.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    // Binary mode keeps each line feed a single byte on Windows.
    std::ofstream(std::filesystem::path(scenario.logFile), std::ios::binary) << text;
}

// The crash handler gets nothing but the exception, so it finds the scenario, and with it the
// log's destination, through this.
const Scenario* runningScenario = nullptr;

// A fault inside a plugin still leaves the log of what led to it.
LONG WINAPI onCrash(EXCEPTION_POINTERS* exception)
{
    hostLog->add("note", "crash code=0x%08lX", exception->ExceptionRecord->ExceptionCode);
    writeLog(*runningScenario);
    // Lets the process end without the system's fault dialog, which would otherwise wait for
    // somebody to close it.
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

// Returns 0 after a full run, 3 when in_zolf.dll gives no record and 4 when there is no message
// window. A file that fails to play does not change the code; that shows only in the log.
int runHost(const Scenario& scenario)
{
    // Static, so that the log still exists if a plugin's thread or the crash handler uses it after
    // this function has returned.
    static CallLog log;
    hostLog = &log;
    runningScenario = &scenario;
    dspActive = scenario.dspActive;
    // A missing DLL or a fault must end the run, not stop it behind a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(onCrash);

    ScriptedOutput& output = ScriptedOutput::instance();
    OutputRules rules = scenario.output;
    // The sound itself is needed only for the capture files, so the output is told to keep it only
    // when they are wanted.
    rules.keepBytes = !scenario.capturePrefix.empty();
    output.configure(rules, log);
    mainWindow = createMessageWindow();
    if (mainWindow == nullptr) {
        hostLog->add("note", "no message window could be made");
        writeLog(scenario);
        return 4;
    }
    const std::filesystem::path directory(scenario.pluginDir);

    // in_wave.dll first, as one of the host's own input modules.
    LoadedModule wave;
    if (std::filesystem::exists(directory / L"in_wave.dll")) {
        wave = loadModule(directory / L"in_wave.dll");
        const auto attach = reinterpret_cast<void(__cdecl*)(void(__cdecl*)(const char*))>(
            reinterpret_cast<void*>(GetProcAddress(wave.library, "inWaveAttachRecorder")));
        // Attached before Init, so that the calls made from there on can be recorded.
        if (attach != nullptr)
            attach(recordWaveCall);
        if (wave.record != nullptr) {
            // Gets another output record and another SetInfo than in_zolf does, which keeps the
            // two plugins apart in the log.
            fillHostMembers(*wave.record, wave.library, output.record(2), setInfoForWave);
            wave.record->Init();
        }
    }
    hostLog->add("note", "in_wave loaded=%d", wave.record != nullptr ? 1 : 0);

    LoadedModule zolf = loadModule(directory / L"in_zolf.dll");
    if (zolf.record == nullptr) {
        hostLog->add("note", "in_zolf.dll could not be loaded");
        writeLog(scenario);
        return 3;
    }
    // Done before Init, so that a message box raised there is already logged instead of blocking
    // the run.
    const bool redirected =
        redirectImport(zolf.library, "user32.dll", "MessageBoxW", reinterpret_cast<void*>(messageBox));
    hostLog->add("note", "MessageBoxW redirected=%d", redirected ? 1 : 0);
    logRecord(*zolf.record, hostMembersEmpty(*zolf.record));
    fillHostMembers(*zolf.record, zolf.library, output.record(1), setInfo);
    zolf.record->Init();
    hostLog->add("zolf", "Init");

    inspect(scenario, *zolf.record);
    Player player(scenario, *zolf.record, wave.record);
    for (std::size_t i = 0; i < scenario.plays.size(); ++i)
        player.play(scenario.plays[i], static_cast<int>(i + 1));

    // Times Quit from here; without this its line would carry on the clock of the last item.
    hostLog->restartClock(scenario.output.speed);
    // in_zolf goes first, while in_wave is still loaded, which reverses the order in which they
    // came.
    zolf.record->Quit();
    hostLog->add("zolf", "Quit");
    FreeLibrary(zolf.library);
    if (wave.record != nullptr)
        wave.record->Quit();
    if (wave.library != nullptr)
        FreeLibrary(wave.library);
    // Written last, so that whatever the plugins cause while quitting is in it too.
    writeLog(scenario);
    return 0;
}

} // namespace zolfhost
