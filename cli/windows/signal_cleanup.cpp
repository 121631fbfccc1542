#include "signal_cleanup.h"

#include <windows.h>

#include <mutex>

#include "windows/spool_cleanup.h"
#include "windows/windows_text.h"

namespace zolfcli {

namespace {

std::mutex registryMutex;
std::string registered; // empty: no file to remove

// Windows calls this on a thread of its own. The events it takes end the
// process once it returns FALSE and the default handler runs (Ctrl-C with
// STATUS_CONTROL_C_EXIT); a Ctrl-C that the caller disabled never comes.
BOOL WINAPI removeAndEnd(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
    }
    registryMutex.lock(); // held until the process ends: no file is created after this
    if (!registered.empty()) {
        try {
            // The file was opened to be deleted while open: it goes once
            // the process's handle on it closes.
            ::DeleteFileW(wideFromUtf8(registered).c_str());
        } catch (...) {
        }
    }
    removeSpooledInput();
    return FALSE;
}

} // namespace

void startSignalCleanup() { ::SetConsoleCtrlHandler(removeAndEnd, TRUE); }

namespace detail {

void lockRegistry() { registryMutex.lock(); }
void unlockRegistry() { registryMutex.unlock(); }
void setRegistered(const std::string& path) { registered = path; }

} // namespace detail

} // namespace zolfcli
