#pragma once

#include <windows.h>

namespace zolfplugin {

// Cuts the decode thread's waits short: Stop and SetOutputTime set it, so
// that their requests are served at once, however long the thread waits.
class DecodeWake {
public:
    DecodeWake() : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~DecodeWake()
    {
        if (event != nullptr)
            CloseHandle(event);
    }
    DecodeWake(const DecodeWake&) = delete;
    DecodeWake& operator=(const DecodeWake&) = delete;

    void set()
    {
        if (event != nullptr)
            SetEvent(event);
    }
    // At most `ms`; a plain sleep if no event could be made.
    void wait(DWORD ms)
    {
        if (event != nullptr)
            WaitForSingleObject(event, ms);
        else
            Sleep(ms);
    }

private:
    HANDLE event;
};

} // namespace zolfplugin
