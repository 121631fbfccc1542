#pragma once

#include <windows.h>

namespace zolfplugin {

// Moves decoded PCM from the open decoder to the output module until the
// stream has played out (then posts WM_WA_MPEG_EOF) or Stop asks it to end.
// Started by Play once every value it reads is set; returns 0.
DWORD WINAPI decodeThread(LPVOID unused);

} // namespace zolfplugin
