// The members that describe the plugin and its file type.
#include <shlwapi.h>

#include "plugin/module_members.h"

namespace zolfplugin {

namespace {

void showAbout(HWND owner)
{
    MessageBoxW(owner, L"ZOLF Player Winamp plugin, by Kestrin", L"About ZOLF Player Winamp plugin", MB_OK);
}

wchar_t asciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool equalsIgnoringAsciiCase(const wchar_t* text, const wchar_t* lowerCase)
{
    // Only `text` is folded, so `lowerCase` must already be lower case: an "A" in it would match
    // nothing.
    for (; *text != L'\0' && *lowerCase != L'\0'; ++text, ++lowerCase)
        if (asciiLower(*text) != *lowerCase)
            return false;
    // Equal only if both strings end here: ".wave" against ".wav" leaves an "e" facing the NUL and
    // fails.
    return *text == *lowerCase;
}

} // namespace

void __cdecl config(HWND hwndParent) { MessageBoxW(hwndParent, L".WAV files", L"Configuration", MB_OK); }

void __cdecl about(HWND hwndParent) { showAbout(hwndParent); }

int __cdecl infoBox(const wchar_t*, HWND hwndParent)
{
    showAbout(hwndParent);
    return 0;
}

// Title and length stay as the caller passed them.
void __cdecl getFileInfo(const wchar_t*, wchar_t*, int*) {}

int __cdecl isOurFile(const wchar_t* file)
{
    if (file == nullptr)
        return 0;
    // A name without an extension yields a pointer to its final NUL, which does not match.
    return equalsIgnoringAsciiCase(PathFindExtensionW(file), L".wav") ? 1 : 0;
}

} // namespace zolfplugin
