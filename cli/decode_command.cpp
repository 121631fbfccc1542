#include "cli/decode_command.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/atomic_output_file.h"
#include "cli/cli_error.h"
#include "cli/progress_bar.h"
#include "cli/stream_decoders.h"
#include "cli/stream_facts.h"
#include "cli/wave_output.h"
#include "decoding/run_length.h"
#include "stream/why_not_decoded.h"

namespace zolfcli {

namespace {

// The error the decode ends with when a run did not decode whole: its first
// super-frame that failed. A stream has had everything before that run.
std::optional<std::string> undecodedRun(const DecodeOptions& options, std::uint64_t first, std::uint64_t count,
                                        std::uint64_t total, const std::vector<ZOLFover::DecodeFault>& faults,
                                        bool toStream)
{
    const auto end = faults.begin() + static_cast<std::ptrdiff_t>(count);
    const auto failed = std::find_if(faults.begin(), end, [](ZOLFover::DecodeFault f) {
        return f != ZOLFover::DecodeFault::none;
    });
    if (failed == end)
        return std::nullopt;
    return displayName(options.input) + ": " +
           zolf::undecodedSuperFrameMessage(first + static_cast<std::uint64_t>(failed - faults.begin()), total,
                                            ZOLFover::describeFault(*failed)) +
           (toStream ? "; the output stream ends before it" : "; no output written") +
           " (zolf verify lists every bad super-frame)";
}

// The byte a silent sample is made of: 8-bit samples are unsigned around
// 128, wider ones signed around 0.
std::uint8_t silenceByte(int outputBits) { return outputBits == 8 ? 0x80 : 0x00; }

// With --keep-going, a super-frame that did not decode becomes silence of
// its length. Returns a line naming each one.
std::vector<std::string> silenceUndecoded(const DecodeOptions& options, std::uint64_t first, std::uint64_t count,
                                          std::uint64_t total, const std::vector<ZOLFover::DecodeFault>& faults,
                                          std::uint8_t* buffer, std::uint64_t superFrameBytes, int outputBits)
{
    std::vector<std::string> lines;
    for (std::uint64_t i = 0; i < count; ++i) {
        const ZOLFover::DecodeFault fault = faults[static_cast<std::size_t>(i)];
        if (fault == ZOLFover::DecodeFault::none)
            continue;
        std::fill_n(buffer + i * superFrameBytes, superFrameBytes, silenceByte(outputBits));
        lines.push_back("zolf: " + displayName(options.input) + ": " +
                        zolf::undecodedSuperFrameMessage(first + i, total, ZOLFover::describeFault(fault)) +
                        "; written as silence");
    }
    return lines;
}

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
                         chooseOutputBits(facts.header.bitsPerSample, options.bits == 24 ? std::optional(32) : options.bits));
    });
    const WaveContainer type = chooseFileType(options.type, options.output.string());
    const int fileBits = chooseFileBits(type, outputBits, options.bits);
    refuseToReplaceInput(options);

    const auto decoder = openStreamDecoders(facts, factor, outputBits, options.threads);
    const zolf::OutputGeometry& stream = decoder->geometry();
    const std::uint64_t superFrameBytes = stream.superFrameBytes();
    const std::uint64_t total = stream.superFrameCount();
    // A stream that records its length ends inside its last super-frame.
    const std::uint64_t outputBytes = stream.totalSamples() * static_cast<std::uint64_t>(stream.channels()) *
                                      static_cast<std::uint64_t>(outputBits / 8);
    const std::uint64_t dataBytes = outputBytes * static_cast<std::uint64_t>(fileBits) / static_cast<std::uint64_t>(outputBits);
    const WaveFormat format{stream.channels(), static_cast<int>(stream.sampleRate()), fileBits,
                            type == WaveContainer::wave ? chooseContainer(stream.channels(), fileBits, dataBytes) : type};

    const std::uint64_t perWrite = zolf::superFramesPerRun(superFrameBytes, decoder->threadCount());
    const std::size_t bufferBytes = static_cast<std::size_t>(perWrite * superFrameBytes);
    std::vector<ZOLFover::DecodeFault> faults(static_cast<std::size_t>(perWrite));

    AtomicOutputFile file(options.output, AtomicOutputFile::Streams::allowed);
    WaveWriter writer = file.isStream()
                            ? WaveWriter(file.descriptor(), displayName(options.output), format, dataBytes)
                            : WaveWriter(file.descriptor(), displayName(options.output), format);
    writer.setTags(facts.tags);
    const double audioSeconds = static_cast<double>(facts.superFrameCount * facts.samplesPerSuperFrame) /
                                static_cast<double>(facts.header.sampleRate);
    ProgressBar progress(!options.quiet && ProgressBar::stderrIsTerminal(), audioSeconds);

    // Decoding fills one buffer while the other is being written.
    BackgroundWaveWriter queue(writer, bufferBytes);
    std::uint64_t silenced = 0;
    for (std::uint64_t first = 0; first < total;) {
        const std::uint64_t count = std::min(perWrite, total - first);
        std::uint8_t* buffer = queue.acquire();
        decoder->decodeRun(first, count, buffer, faults.data());
        if (options.keepGoing) {
            const std::vector<std::string> lines = silenceUndecoded(options, first, count, total, faults, buffer,
                                                                    superFrameBytes, stream.outputBits());
            if (!lines.empty())
                progress.finish();
            for (const std::string& line : lines)
                std::cerr << line << '\n';
            silenced += lines.size();
        } else if (const auto error = undecodedRun(options, first, count, total, faults, file.isStream())) {
            progress.finish();
            throw inputError(*error);
        }
        queue.submit(static_cast<std::size_t>(std::min((first + count) * superFrameBytes, outputBytes) -
                                              first * superFrameBytes));
        first += count;
        progress.update(static_cast<double>(first) / static_cast<double>(total));
    }
    queue.finish();
    writer.finish();
    file.commit();
    progress.finish();

    // Standard output carries the WAVE file itself.
    if (!options.quiet && !file.isStandardOutput())
        out << "wrote " << displayName(options.output) << ": " << fileTypeName(format.container) << ", "
            << stream.channels() << " channel" << (stream.channels() == 1 ? "" : "s") << ", " << stream.sampleRate()
            << " Hz, " << fileBits
            << "-bit, " << stream.totalSamples() << " samples per channel (" << factor
            << "x the stream's " << facts.header.sampleRate << " Hz)\n";
    if (silenced != 0) {
        std::cerr << "zolf: " << displayName(options.input) << ": " << silenced << " of " << total
                  << " super-frames cannot be decoded and were written as silence\n";
        return exitBadInput;
    }
    return exitSuccess;
}

} // namespace zolfcli
