// Init and Quit: the host's own WAVE module, in_wave.dll, which plays every
// file that is not a ZOLF stream.
#include <shlwapi.h>

#include "plugin/module_members.h"
#include "plugin/plugin_state.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace zolfplugin {

void __cdecl init()
{
    PluginState& state = pluginState();
    if (state.inWaveLibrary != nullptr)
        return;

    HMODULE self = moduleRecord().hDllInstance;
    if (self == nullptr)
        self = reinterpret_cast<HMODULE>(&__ImageBase);
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    // A truncated name would lead to some other directory.
    if (length == 0 || length >= MAX_PATH)
        return;
    PathRemoveFileSpecW(path);
    if (!PathAppendW(path, L"in_wave.dll"))
        return;

    state.inWaveLibrary = LoadLibraryW(path);
    if (state.inWaveLibrary == nullptr)
        return;
    const auto getModule = reinterpret_cast<GetInModule2>(
        reinterpret_cast<void*>(GetProcAddress(state.inWaveLibrary, "winampGetInModule2")));
    if (getModule != nullptr)
        state.inWaveModule = getModule();
}

void __cdecl quit()
{
    PluginState& state = pluginState();
    // The decoder must not be closed under a thread that still reads it.
    if (state.decodeThread != INVALID_HANDLE_VALUE)
        stop();

    if (state.inWaveLibrary != nullptr)
        FreeLibrary(state.inWaveLibrary);
    state.inWaveLibrary = nullptr;
    state.inWaveModule = nullptr;

    if (state.currentStream.handle != nullptr) {
        state.currentStream.closeDecoder(state.currentStream.handle);
        state.currentStream.handle = nullptr;
    }
}

} // namespace zolfplugin
