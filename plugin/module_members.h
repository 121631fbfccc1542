#pragma once

#include "plugin/winamp_host.h"

// The members of the module record, each called by the host on its own
// threads. None lets an exception out.
namespace zolfplugin {

void __cdecl config(HWND hwndParent);
void __cdecl about(HWND hwndParent);
int __cdecl infoBox(const wchar_t* file, HWND hwndParent);
void __cdecl getFileInfo(const wchar_t* file, wchar_t* title, int* lengthMs);
int __cdecl isOurFile(const wchar_t* file);

void __cdecl init();
void __cdecl quit();

int __cdecl play(const wchar_t* file);
void __cdecl stop();

void __cdecl pause();
void __cdecl unPause();
int __cdecl isPaused();
int __cdecl getLength();
int __cdecl getOutputTime();
void __cdecl setOutputTime(int timeMs);
void __cdecl setVolume(int volume);
void __cdecl setPan(int pan);
void __cdecl eqSet(int on, char data[10], int preamp);

// Ends a running decode thread (asking it first, forcing it after 10 s; a
// forced end leaves the decoder and its buffer allocated, never freed);
// does nothing when none runs.
void endDecodeThread();

} // namespace zolfplugin
