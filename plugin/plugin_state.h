#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "plugin/decode_wake.h"
#include "plugin/playback_geometry.h"
#include "plugin/winamp_host.h"
#include "stream/stream_description.h"

namespace zolfplugin {

// The plugin's process-wide state. The host thread writes everything; while
// the decode thread runs it reads the playback values, which Play sets
// before it starts the thread and Stop changes only after it has ended. The
// values both threads change while it runs are atomic.
struct PluginState {
    HMODULE inWaveLibrary = nullptr;
    In_Module* inWaveModule = nullptr;
    std::atomic<int> engineActive{0}; // 1: the built-in engine plays the current file
    StreamDescription currentStream;  // its handle is the open decoder, or null
    std::atomic<int> paused{0};
    std::atomic<int> seekRequestMs{-1}; // -1: no seek pending
    std::atomic<int> decodePositionMs{0};
    std::atomic<int> stopRequested{0};
    DecodeWake decodeWake;

    int outputRate = 0;
    int outputBits = 0;
    int outputChannels = 0;
    int upsampleFactor = 0;
    int bytesPerFrame = 1;
    int chunkBytes = 0;
    int superFrameBytes = 0;
    int writePieceBytes = maxWriteBytes;
    std::unique_ptr<std::uint8_t[]> outputBuffer;
    HANDLE decodeThread = INVALID_HANDLE_VALUE;
};

PluginState& pluginState();

// The one module record handed to the host.
In_Module& moduleRecord();

} // namespace zolfplugin
