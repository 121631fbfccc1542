#include "plugin/module_members.h"
#include "plugin/plugin_state.h"

namespace zolfplugin {

namespace {

char description[] = "ZOLF input plugin v0.0 (x86)";
// The string literal's own terminating NUL ends the list.
char fileExtensions[] = "WAV\0ZOLF Audio File (*.WAV)\0";

In_Module record = {
    IN_UNICODE | 0x100, // file names arrive as wide-character strings
    description,
    nullptr, // hMainWindow, filled by the host
    nullptr, // hDllInstance, filled by the host
    fileExtensions,
    1, // is_seekable
    1, // UsesOutputPlug
    config,
    about,
    init,
    quit,
    getFileInfo,
    infoBox,
    isOurFile,
    play,
    pause,
    unPause,
    isPaused,
    stop,
    getLength,
    getOutputTime,
    setOutputTime,
    setVolume,
    setPan,
    nullptr, // SAVSAInit .. dsp_dosamples, filled by the host
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    eqSet,
    nullptr, // SetInfo, filled by the host
    nullptr, // outMod, filled by the host
};

} // namespace

In_Module& moduleRecord() { return record; }

} // namespace zolfplugin

extern "C" __declspec(dllexport) In_Module* __cdecl winampGetInModule2() { return &zolfplugin::moduleRecord(); }
