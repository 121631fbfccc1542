#include "plugin/decode_thread.h"

#include <algorithm>

#include "plugin/decode_position.h"
#include "plugin/plugin_state.h"

namespace zolfplugin {

namespace {

// The output module takes at most maxWriteBytes per call, so a chunk wider
// than that goes in pieces of whole frames.
void writeInPieces(Out_Module& output, std::uint8_t* bytes, int count, int pieceBytes)
{
    for (int written = 0; written < count;) {
        const int piece = std::min(pieceBytes, count - written);
        output.Write(reinterpret_cast<char*>(bytes + written), piece);
        written += piece;
    }
}

int readChunk(PluginState& state, int byteCount)
{
    try {
        return state.currentStream.readDecoder(state.outputBuffer.get(), byteCount, state.currentStream.handle);
    } catch (...) {
        return -1; // a decoder that fails has no more to give
    }
}

void runDecodeLoop(PluginState& state)
{
    In_Module& record = moduleRecord();
    Out_Module& output = *record.outMod;
    // A read never delivers more than a super-frame, whatever it asks for.
    const int readBytes = std::min(state.chunkBytes, state.superFrameBytes);
    DecodePosition position;

    while (state.stopRequested == 0) {
        // One exchange, so that a request arriving now is not lost.
        const int request = state.seekRequestMs.exchange(-1);
        if (request != -1) {
            const int targetMs = std::max(request, 0);
            position.restart(targetMs);
            state.decodePositionMs = targetMs;
            output.Flush(targetMs);
            state.currentStream.seekDecoder(seekSamplePosition(targetMs, state.outputRate),
                                            state.currentStream.handle);
        }

        const bool dspActive = record.dsp_isactive != nullptr && record.dsp_isactive() != 0;
        const int need = dspActive ? 2 * state.chunkBytes : state.chunkBytes;
        if (output.CanWrite() < need)
            continue;

        const int delivered = readChunk(state, readBytes);
        if (delivered < 0) {
            output.CanWrite();
            if (output.IsPlaying() == 0) {
                PostMessageW(record.hMainWindow, WM_WA_MPEG_EOF, 0, 0);
                return;
            }
            Sleep(10);
            continue;
        }
        position.advance(delivered / state.bytesPerFrame);
        state.decodePositionMs = position.milliseconds(state.outputRate);
        writeInPieces(output, state.outputBuffer.get(), delivered, state.writePieceBytes);
    }
}

} // namespace

DWORD WINAPI decodeThread(LPVOID)
{
    try {
        runDecodeLoop(pluginState());
    } catch (...) {
        // Nothing above the thread could catch it.
    }
    return 0;
}

} // namespace zolfplugin
