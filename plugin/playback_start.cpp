// Play: probes the file; plays a ZOLF stream at the highest rate the output
// accepts, and hands every other file to in_wave.dll.
#include <filesystem>
#include <new>

#include "plugin/decode_thread.h"
#include "plugin/module_members.h"
#include "plugin/plugin_state.h"
#include "stream/decoder_factory.h"

namespace zolfplugin {

namespace {

// in_wave.dll plays the file from now on; 1 when it is absent or expects
// narrow-character names.
int handOver(const wchar_t* file)
{
    PluginState& state = pluginState();
    state.engineActive = 0;
    In_Module* inWave = state.inWaveModule;
    if (inWave != nullptr && (inWave->version & IN_UNICODE) != 0 && inWave->Play != nullptr)
        return inWave->Play(file);
    return 1;
}

void closeCurrentDecoder(PluginState& state)
{
    if (state.currentStream.handle != nullptr) {
        state.currentStream.closeDecoder(state.currentStream.handle);
        state.currentStream.handle = nullptr;
    }
}

// Undoes a start that cannot be completed after the output was opened.
int abandonStart(PluginState& state)
{
    In_Module& record = moduleRecord();
    record.outMod->Close();
    if (record.SAVSADeInit != nullptr)
        record.SAVSADeInit();
    closeCurrentDecoder(state);
    state.engineActive = 0;
    return 1;
}

// Whether the core builds a decoder for the stream at any rate. Its sizes
// grow with the factor, so one refused at factor 1 is refused at every rate:
// such a stream never reaches the output module, which might not survive
// being asked for, say, 0 channels.
bool decodableAtSomeRate(const StreamDescription& stream, int outputBits, int outputChannels)
{
    StreamHeader header;
    header.blockAlign = static_cast<std::uint16_t>(stream.blockAlign);
    header.zolfWords = stream.zolfWords;
    const std::uint32_t outputBytes = zolf::outputBytesPerSample(stream.bitsPerSample, outputBits);
    const auto parameters =
        zolf::decoderParametersFor(header, 1, static_cast<std::uint32_t>(stream.bitsPerSample));
    return outputBytes != 0 && zolf::checkDecoderGeometry(header, parameters, outputBytes) == zolf::OpenFault::none &&
           playbackGeometry(outputBits, outputChannels, stream.zolfWords[zolf::framesPerSuperFrameWord],
                            stream.zolfWords[zolf::samplesPerFrameWord], 1)
               .has_value();
}

int startPlayback(const wchar_t* file)
{
    PluginState& state = pluginState();
    In_Module& record = moduleRecord();

    // A host that plays on without Stop must not have the decoder closed
    // under a running thread.
    if (state.decodeThread != INVALID_HANDLE_VALUE)
        stop();

    state.paused = 0;
    state.decodePositionMs = 0;
    state.seekRequestMs = -1;
    closeCurrentDecoder(state);

    const std::filesystem::path name(file);
    state.currentStream = probeStream(name);
    Out_Module* output = record.outMod;
    if (state.currentStream.isZolf == 0 || output == nullptr)
        return handOver(file);

    const StreamDescription& stream = state.currentStream;
    const std::uint32_t channelCount = stream.zolfWords[zolf::channelCountWord];
    state.outputBits = zolf::defaultOutputBits(stream.bitsPerSample);
    state.outputChannels = channelCount > INT32_MAX ? INT32_MAX : static_cast<int>(channelCount);
    state.outputRate = stream.sampleRate;
    if (!decodableAtSomeRate(stream, state.outputBits, state.outputChannels))
        return handOver(file);

    const int acceptedRate = negotiateOutputRate(stream.sampleRate, [&](int candidate) {
        const bool accepted = output->Open(candidate, state.outputChannels, state.outputBits, -1, -1) >= 0;
        output->Close();
        return accepted;
    });
    // Nothing has been opened for a stream no rate was accepted for.
    if (acceptedRate == 0)
        return handOver(file);
    state.outputRate = acceptedRate;
    state.upsampleFactor = acceptedRate / stream.sampleRate;

    stream.openDecoder(name, state.upsampleFactor, stream.bitsPerSample, state.outputBits,
                       &state.currentStream.handle);
    const auto geometry = playbackGeometry(state.outputBits, state.outputChannels,
                                           stream.zolfWords[zolf::framesPerSuperFrameWord],
                                           stream.zolfWords[zolf::samplesPerFrameWord], state.upsampleFactor);
    // The factor negotiated may still be too large to decode, or the file
    // may have changed since it was probed: it may still play as plain WAVE.
    if (state.currentStream.handle == nullptr || !geometry) {
        closeCurrentDecoder(state);
        return handOver(file);
    }

    const int latencyMs = output->Open(state.outputRate, state.outputChannels, state.outputBits, -1, -1);
    if (latencyMs < 0) {
        closeCurrentDecoder(state);
        state.engineActive = 0;
        return 1;
    }
    if (record.SetInfo != nullptr)
        record.SetInfo(announcedKbps(state.outputChannels, state.outputBits, state.outputRate),
                       state.outputRate / 1000, state.outputChannels, 1);
    if (record.SAVSAInit != nullptr)
        record.SAVSAInit(latencyMs, state.outputRate);
    if (record.VSASetInfo != nullptr)
        record.VSASetInfo(state.outputRate, state.outputChannels);
    output->SetVolume(-666);

    state.bytesPerFrame = geometry->bytesPerFrame;
    state.chunkBytes = geometry->chunkBytes;
    state.superFrameBytes = geometry->superFrameBytes;
    state.writePieceBytes = geometry->writePieceBytes;
    state.outputBuffer.reset();
    state.outputBuffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(state.superFrameBytes)]);
    if (state.outputBuffer == nullptr)
        return abandonStart(state);

    state.engineActive = 1;
    state.stopRequested = 0;
    HANDLE thread = CreateThread(nullptr, 0, decodeThread, nullptr, 0, nullptr);
    if (thread == nullptr)
        return abandonStart(state);
    state.decodeThread = thread;
    return 0;
}

} // namespace

int __cdecl play(const wchar_t* file)
{
    if (file == nullptr)
        return 1;
    try {
        return startPlayback(file);
    } catch (...) {
        // Only naming the file allocates, before anything is opened.
        return 1;
    }
}

} // namespace zolfplugin
