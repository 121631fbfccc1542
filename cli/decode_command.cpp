#include "cli/decode_command.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "cli/atomic_output_file.h"
#include "cli/cli_error.h"
#include "cli/progress_bar.h"
#include "cli/stream_decoder.h"
#include "cli/stream_facts.h"
#include "cli/wave_output.h"

namespace zolfcli {

namespace {

// Decoded super-frames are gathered into writes of about this size.
constexpr std::uint64_t writeSize = 4 << 20;

void refuseToReplaceInput(const DecodeOptions& options)
{
    std::error_code error;
    if (std::filesystem::equivalent(options.input, options.output, error))
        throw usageError(displayName(options.output) + ": is the input file; write the output under another name");
}

} // namespace

int runDecode(const DecodeOptions& options, std::ostream& out)
{
    const StreamFacts facts = inspectZolfStream(options.input);
    const auto [factor, outputBits] = withFileName(options.input, [&] {
        return std::pair(chooseFactor(facts.header.sampleRate, options.rate),
                         chooseOutputBits(facts.header.bitsPerSample, options.bits));
    });
    refuseToReplaceInput(options);

    StreamDecoder decoder(facts, factor, outputBits);
    const std::uint64_t superFrameBytes = decoder.superFrameBytes();
    const std::uint64_t dataBytes = decoder.superFrameCount() * superFrameBytes;
    const WaveFormat format{decoder.channels(), static_cast<int>(decoder.sampleRate()), decoder.outputBits(),
                            chooseContainer(decoder.channels(), decoder.outputBits(), dataBytes)};

    const std::uint64_t perWrite = std::max<std::uint64_t>(1, writeSize / superFrameBytes);
    const std::size_t bufferBytes = static_cast<std::size_t>(perWrite * superFrameBytes);

    AtomicOutputFile file(options.output);
    WaveWriter writer(file.descriptor(), displayName(options.output), format);
    const double audioSeconds = static_cast<double>(facts.superFrameCount * facts.samplesPerSuperFrame) /
                                static_cast<double>(facts.header.sampleRate);
    ProgressBar progress(!options.quiet && ProgressBar::stderrIsTerminal(), audioSeconds);

    // Decoding fills one buffer while the other is being written.
    BackgroundWaveWriter queue(writer, bufferBytes);
    const std::uint64_t total = decoder.superFrameCount();
    std::uint8_t* buffer = queue.acquire();
    std::size_t filled = 0;
    for (std::uint64_t k = 0; k < total; ++k) {
        ZOLFover::DecodeFault fault = ZOLFover::DecodeFault::none;
        if (!decoder.decodeNext(buffer + filled, fault)) {
            progress.finish();
            throw inputError(displayName(options.input) + ": super-frame " + std::to_string(k) + " of " +
                             std::to_string(total) + " cannot be decoded: " +
                             std::string(ZOLFover::describeFault(fault)) + "; no output written (zolf verify " +
                             "lists every bad super-frame)");
        }
        filled += superFrameBytes;
        if (filled == bufferBytes) {
            queue.submit(filled);
            buffer = queue.acquire();
            filled = 0;
        }
        progress.update(static_cast<double>(k + 1) / static_cast<double>(total));
    }
    queue.submit(filled);
    queue.finish();
    writer.finish();
    file.commit();
    progress.finish();

    if (!options.quiet)
        out << "wrote " << displayName(options.output) << ": " << decoder.channels() << " channel"
            << (decoder.channels() == 1 ? "" : "s") << ", " << decoder.sampleRate() << " Hz, " << decoder.outputBits()
            << "-bit, " << total * decoder.superFrameSamples() << " samples per channel (" << factor
            << "x the stream's " << facts.header.sampleRate << " Hz)\n";
    return exitSuccess;
}

} // namespace zolfcli
