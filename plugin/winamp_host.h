#pragma once

// The two records through which a Winamp input module and the player talk,
// laid out as the 32-bit player expects them. Every function is cdecl.

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Set in In_Module::version when file names arrive as wide-character strings.
constexpr int IN_UNICODE = 0x0F000000;

// Posted to the player's main window, both parameters 0, when a stream has
// played to its end.
constexpr UINT WM_WA_MPEG_EOF = WM_USER + 2;

// The output module the player plays through.
struct Out_Module {
    int version;
    char* description;
    intptr_t id;
    HWND hMainWindow;
    HINSTANCE hDllInstance;
    void(__cdecl* Config)(HWND hwndParent);
    void(__cdecl* About)(HWND hwndParent);
    void(__cdecl* Init)();
    void(__cdecl* Quit)();
    // < 0: format refused; otherwise the maximum latency in ms. -1 for the
    // buffer length or the prebuffer selects the output's default.
    int(__cdecl* Open)(int sampleRate, int channels, int bitsPerSample, int bufferLengthMs, int prebufferMs);
    void(__cdecl* Close)();
    // At most 8192 bytes per call.
    int(__cdecl* Write)(char* buffer, int length);
    int(__cdecl* CanWrite)();
    int(__cdecl* IsPlaying)();
    int(__cdecl* Pause)(int pause);
    void(__cdecl* SetVolume)(int volume); // -666 keeps the current volume
    void(__cdecl* SetPan)(int pan);
    void(__cdecl* Flush)(int timeMs);
    int(__cdecl* GetOutputTime)();
    int(__cdecl* GetWrittenTime)();
};

// The input module record: filled partly by the module, partly by the player.
struct In_Module {
    int version;
    char* description;
    HWND hMainWindow;
    HINSTANCE hDllInstance;
    // Pairs of NUL-terminated strings (extension, type name), ended by an
    // empty string.
    char* FileExtensions;
    int is_seekable;
    int UsesOutputPlug;
    void(__cdecl* Config)(HWND hwndParent);
    void(__cdecl* About)(HWND hwndParent);
    void(__cdecl* Init)();
    void(__cdecl* Quit)();
    void(__cdecl* GetFileInfo)(const wchar_t* file, wchar_t* title, int* lengthMs);
    int(__cdecl* InfoBox)(const wchar_t* file, HWND hwndParent);
    int(__cdecl* IsOurFile)(const wchar_t* file);
    int(__cdecl* Play)(const wchar_t* file);
    void(__cdecl* Pause)();
    void(__cdecl* UnPause)();
    int(__cdecl* IsPaused)();
    void(__cdecl* Stop)();
    int(__cdecl* GetLength)();
    int(__cdecl* GetOutputTime)();
    void(__cdecl* SetOutputTime)(int timeMs);
    void(__cdecl* SetVolume)(int volume);
    void(__cdecl* SetPan)(int pan);

    // Filled by the player.
    void(__cdecl* SAVSAInit)(int maxLatencyMs, int sampleRate);
    void(__cdecl* SAVSADeInit)();
    void(__cdecl* SAAddPCMData)(void* pcm, int channels, int bitsPerSample, int timestamp);
    int(__cdecl* SAGetMode)();
    int(__cdecl* SAAdd)(void* data, int timestamp, int csa);
    void(__cdecl* VSAAddPCMData)(void* pcm, int channels, int bitsPerSample, int timestamp);
    int(__cdecl* VSAGetMode)(int* specNch, int* waveNch);
    int(__cdecl* VSAAdd)(void* data, int timestamp);
    void(__cdecl* VSASetInfo)(int sampleRate, int channels);
    int(__cdecl* dsp_isactive)();
    int(__cdecl* dsp_dosamples)(short* samples, int sampleCount, int bitsPerSample, int channels, int sampleRate);

    void(__cdecl* EQSet)(int on, char data[10], int preamp);

    // Filled by the player.
    void(__cdecl* SetInfo)(int bitrateKbps, int sampleRateKhz, int channels, int synchronised);
    Out_Module* outMod;
};

// The exported entry point of an input module.
using GetInModule2 = In_Module*(__cdecl*)();

static_assert(sizeof(void*) == 4, "the player's records are laid out for 32-bit Windows");

static_assert(offsetof(Out_Module, version) == 0);
static_assert(offsetof(Out_Module, description) == 4);
static_assert(offsetof(Out_Module, id) == 8);
static_assert(offsetof(Out_Module, hMainWindow) == 12);
static_assert(offsetof(Out_Module, hDllInstance) == 16);
static_assert(offsetof(Out_Module, Config) == 20);
static_assert(offsetof(Out_Module, About) == 24);
static_assert(offsetof(Out_Module, Init) == 28);
static_assert(offsetof(Out_Module, Quit) == 32);
static_assert(offsetof(Out_Module, Open) == 36);
static_assert(offsetof(Out_Module, Close) == 40);
static_assert(offsetof(Out_Module, Write) == 44);
static_assert(offsetof(Out_Module, CanWrite) == 48);
static_assert(offsetof(Out_Module, IsPlaying) == 52);
static_assert(offsetof(Out_Module, Pause) == 56);
static_assert(offsetof(Out_Module, SetVolume) == 60);
static_assert(offsetof(Out_Module, SetPan) == 64);
static_assert(offsetof(Out_Module, Flush) == 68);
static_assert(offsetof(Out_Module, GetOutputTime) == 72);
static_assert(offsetof(Out_Module, GetWrittenTime) == 76);
static_assert(sizeof(Out_Module) == 80);

static_assert(offsetof(In_Module, version) == 0);
static_assert(offsetof(In_Module, description) == 4);
static_assert(offsetof(In_Module, hMainWindow) == 8);
static_assert(offsetof(In_Module, hDllInstance) == 12);
static_assert(offsetof(In_Module, FileExtensions) == 16);
static_assert(offsetof(In_Module, is_seekable) == 20);
static_assert(offsetof(In_Module, UsesOutputPlug) == 24);
static_assert(offsetof(In_Module, Config) == 28);
static_assert(offsetof(In_Module, About) == 32);
static_assert(offsetof(In_Module, Init) == 36);
static_assert(offsetof(In_Module, Quit) == 40);
static_assert(offsetof(In_Module, GetFileInfo) == 44);
static_assert(offsetof(In_Module, InfoBox) == 48);
static_assert(offsetof(In_Module, IsOurFile) == 52);
static_assert(offsetof(In_Module, Play) == 56);
static_assert(offsetof(In_Module, Pause) == 60);
static_assert(offsetof(In_Module, UnPause) == 64);
static_assert(offsetof(In_Module, IsPaused) == 68);
static_assert(offsetof(In_Module, Stop) == 72);
static_assert(offsetof(In_Module, GetLength) == 76);
static_assert(offsetof(In_Module, GetOutputTime) == 80);
static_assert(offsetof(In_Module, SetOutputTime) == 84);
static_assert(offsetof(In_Module, SetVolume) == 88);
static_assert(offsetof(In_Module, SetPan) == 92);
static_assert(offsetof(In_Module, SAVSAInit) == 96);
static_assert(offsetof(In_Module, SAVSADeInit) == 100);
static_assert(offsetof(In_Module, SAAddPCMData) == 104);
static_assert(offsetof(In_Module, SAGetMode) == 108);
static_assert(offsetof(In_Module, SAAdd) == 112);
static_assert(offsetof(In_Module, VSAAddPCMData) == 116);
static_assert(offsetof(In_Module, VSAGetMode) == 120);
static_assert(offsetof(In_Module, VSAAdd) == 124);
static_assert(offsetof(In_Module, VSASetInfo) == 128);
static_assert(offsetof(In_Module, dsp_isactive) == 132);
static_assert(offsetof(In_Module, dsp_dosamples) == 136);
static_assert(offsetof(In_Module, EQSet) == 140);
static_assert(offsetof(In_Module, SetInfo) == 144);
static_assert(offsetof(In_Module, outMod) == 148);
static_assert(sizeof(In_Module) == 152);
