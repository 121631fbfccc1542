// The members that serve the built-in engine while it plays the current
// file and otherwise pass the call on to in_wave.dll, unchanged. Without
// in_wave.dll they do nothing and return 0.
#include "plugin/module_members.h"
#include "plugin/plugin_state.h"

namespace zolfplugin {

namespace {

bool engineActive() { return pluginState().engineActive.load() == 1; }

Out_Module* output() { return moduleRecord().outMod; }

In_Module* inWave() { return pluginState().inWaveModule; }

} // namespace

void __cdecl pause()
{
    if (engineActive()) {
        pluginState().paused = 1;
        if (output() != nullptr)
            output()->Pause(1);
    } else if (inWave() != nullptr && inWave()->Pause != nullptr) {
        inWave()->Pause();
    }
}

void __cdecl unPause()
{
    if (engineActive()) {
        pluginState().paused = 0;
        if (output() != nullptr)
            output()->Pause(0);
    } else if (inWave() != nullptr && inWave()->UnPause != nullptr) {
        inWave()->UnPause();
    }
}

int __cdecl isPaused()
{
    if (engineActive())
        return pluginState().paused;
    return inWave() != nullptr && inWave()->IsPaused != nullptr ? inWave()->IsPaused() : 0;
}

int __cdecl getLength()
{
    if (engineActive()) {
        // After Stop no decoder is open, and no length is known.
        const StreamDescription& stream = pluginState().currentStream;
        return stream.handle != nullptr ? stream.getLengthMs(stream.handle, pluginState().outputRate) : 0;
    }
    return inWave() != nullptr && inWave()->GetLength != nullptr ? inWave()->GetLength() : 0;
}

int __cdecl getOutputTime()
{
    if (engineActive()) {
        // The decode position less what is written but not yet played.
        std::int64_t time = pluginState().decodePositionMs;
        if (output() != nullptr) {
            const int written = output()->GetWrittenTime();
            time += std::int64_t{output()->GetOutputTime()} - written;
        }
        return time > INT32_MAX ? INT32_MAX : time < INT32_MIN ? INT32_MIN : static_cast<int>(time);
    }
    return inWave() != nullptr && inWave()->GetOutputTime != nullptr ? inWave()->GetOutputTime() : 0;
}

void __cdecl setOutputTime(int timeMs)
{
    if (engineActive()) {
        pluginState().seekRequestMs = timeMs; // served by the decode thread
        pluginState().decodeWake.set();
    } else if (inWave() != nullptr && inWave()->SetOutputTime != nullptr) {
        inWave()->SetOutputTime(timeMs);
    }
}

void __cdecl setVolume(int volume)
{
    if (engineActive()) {
        if (output() != nullptr)
            output()->SetVolume(volume);
    } else if (inWave() != nullptr) {
        inWave()->outMod = output();
        if (inWave()->SetVolume != nullptr)
            inWave()->SetVolume(volume);
    }
}

void __cdecl setPan(int pan)
{
    if (engineActive()) {
        if (output() != nullptr)
            output()->SetPan(pan);
    } else if (inWave() != nullptr) {
        inWave()->outMod = output();
        if (inWave()->SetPan != nullptr)
            inWave()->SetPan(pan);
    }
}

// The built-in engine applies no equaliser; in_wave.dll gets the settings
// whoever plays.
void __cdecl eqSet(int on, char data[10], int preamp)
{
    if (inWave() != nullptr && inWave()->EQSet != nullptr)
        inWave()->EQSet(on, data, preamp);
}

} // namespace zolfplugin
