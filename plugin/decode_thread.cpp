#include "plugin/decode_thread.h"

#include <algorithm>

#include "plugin/decode_position.h"
#include "plugin/plugin_state.h"

namespace zolfplugin {

namespace {

// How long the thread waits before asking a full output again. Asking
// without a pause would keep a core busy and take the output's lock against
// its own playback thread millions of times a second. The output buffers
// hundreds of milliseconds, so it cannot run dry meanwhile, and a seek or
// Stop ends the wait at once.
constexpr DWORD outputFullWaitMs = 10;
// How long the thread waits while the last audio drains after the end.
constexpr DWORD drainWaitMs = 10;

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

class DecodeLoop {
public:
    DecodeLoop(PluginState& state, In_Module& record)
        : state(state), record(record), output(*record.outMod),
          // A read never delivers more than a super-frame, whatever it asks for.
          readBytes(std::min(state.chunkBytes, state.superFrameBytes))
    {
    }

    void run()
    {
        while (state.stopRequested == 0) {
            serveSeekRequest();
            switch (fillOutput()) {
            case PassEnd::outputFull:
                state.decodeWake.wait(outputFullWaitMs);
                break;
            case PassEnd::streamEnded:
                output.CanWrite();
                if (output.IsPlaying() == 0) {
                    PostMessageW(record.hMainWindow, WM_WA_MPEG_EOF, 0, 0);
                    return;
                }
                state.decodeWake.wait(drainWaitMs);
                break;
            case PassEnd::requestPending:
                break;
            }
        }
    }

private:
    enum class PassEnd { outputFull, streamEnded, requestPending };

    void serveSeekRequest()
    {
        // One exchange, so that a request arriving now is not lost.
        const int request = state.seekRequestMs.exchange(-1);
        if (request == -1)
            return;
        const int targetMs = std::max(request, 0);
        position.restart(targetMs);
        state.decodePositionMs = targetMs;
        output.Flush(targetMs);
        state.currentStream.seekDecoder(seekSamplePosition(targetMs, state.outputRate), state.currentStream.handle);
    }

    // Writes chunks while the room that one CanWrite reported lasts: only
    // this thread writes, so the room can only grow meanwhile, and each chunk
    // still goes out with `need` bytes free. Stop and seek requests are
    // looked at after every chunk.
    PassEnd fillOutput()
    {
        const bool dspActive = record.dsp_isactive != nullptr && record.dsp_isactive() != 0;
        const int need = dspActive ? 2 * state.chunkBytes : state.chunkBytes;
        for (int room = output.CanWrite(); room >= need;) {
            const int delivered = readChunk(state, readBytes);
            if (delivered < 0)
                return PassEnd::streamEnded;
            if (delivered == 0)
                break; // nothing now: wait as for a full output
            position.advance(delivered / state.bytesPerFrame);
            state.decodePositionMs = position.milliseconds(state.outputRate);
            writeInPieces(output, state.outputBuffer.get(), delivered, state.writePieceBytes);
            room -= delivered;
            if (state.stopRequested != 0 || state.seekRequestMs != -1)
                return PassEnd::requestPending;
        }
        return PassEnd::outputFull;
    }

    PluginState& state;
    In_Module& record;
    Out_Module& output;
    const int readBytes;
    DecodePosition position;
};

} // namespace

DWORD WINAPI decodeThread(LPVOID)
{
    try {
        DecodeLoop(pluginState(), moduleRecord()).run();
    } catch (...) {
        // Nothing above the thread could catch it.
    }
    return 0;
}

} // namespace zolfplugin
