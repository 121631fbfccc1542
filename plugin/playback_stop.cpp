// Stop: ends the decode thread, closes the output and the decoder (which a
// thread that had to be killed leaves behind); while in_wave.dll plays, it
// is stopped instead.
#include "plugin/module_members.h"
#include "plugin/plugin_state.h"

namespace zolfplugin {

namespace {

constexpr DWORD threadEndTimeoutMs = 10000;

// A thread killed inside an allocation, its own or the output module's, may
// have left the heap locked for good; freeing the decoder then would hang
// the player for ever. So after a forced end the decoder (with its file)
// and the buffer it read into are left allocated, deliberately: a leak, once
// per thread that had to be killed, in place of a hang.
void abandonThreadStorage(PluginState& state)
{
    state.currentStream.handle = nullptr;
    static_cast<void>(state.outputBuffer.release());
}

} // namespace

void endDecodeThread()
{
    PluginState& state = pluginState();
    if (state.decodeThread == INVALID_HANDLE_VALUE)
        return;
    state.stopRequested = 1;
    state.decodeWake.set();
    if (WaitForSingleObject(state.decodeThread, threadEndTimeoutMs) == WAIT_TIMEOUT) {
        MessageBoxW(moduleRecord().hMainWindow, L"error asking thread to die!\n", L"error killing decode thread",
                    MB_OK);
        TerminateThread(state.decodeThread, 0);
        // Termination completes asynchronously.
        WaitForSingleObject(state.decodeThread, INFINITE);
        abandonThreadStorage(state);
    }
    CloseHandle(state.decodeThread);
    state.decodeThread = INVALID_HANDLE_VALUE;
}

void __cdecl stop()
{
    PluginState& state = pluginState();
    In_Module& record = moduleRecord();
    if (state.engineActive != 1) {
        In_Module* inWave = state.inWaveModule;
        if (inWave != nullptr) {
            if (inWave->Stop != nullptr)
                inWave->Stop();
            inWave->SetInfo = record.SetInfo;
        }
        return;
    }

    endDecodeThread();
    if (record.outMod != nullptr)
        record.outMod->Close();
    if (record.SAVSADeInit != nullptr)
        record.SAVSADeInit();
    if (state.currentStream.handle != nullptr) {
        state.currentStream.closeDecoder(state.currentStream.handle);
        state.currentStream.handle = nullptr;
    }
}

} // namespace zolfplugin
