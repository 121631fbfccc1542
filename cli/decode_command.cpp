#include "decode_command.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>

#include "atomic_output_file.h"
#include "cli_error.h"
#include "file_names.h"
#include "progress_bar.h"
#include "wave_output.h"

namespace zolfcli {

namespace {

// Each write takes at least this many bytes, in whole super-frames where
// one fits, and a few super-frames for each decoding thread: as many as
// the decoder decodes at once, so that decoding the next buffer overlaps
// writing the last one instead of waiting for it. At most the most bytes.
constexpr std::int64_t leastBytesPerWrite = 4 << 20;
constexpr std::int64_t mostBytesPerWrite = 256 << 20;
constexpr std::int64_t superFramesPerThread = 4;

std::int64_t framesPerWrite(const zolf_stream_info& info, std::int64_t frameBytes, unsigned requestedThreads)
{
    const std::int64_t superFrameBytes = info.frames_per_super_frame * frameBytes;
    if (superFrameBytes <= 0 || superFrameBytes > leastBytesPerWrite)
        return std::max<std::int64_t>(1, leastBytesPerWrite / frameBytes);
    const unsigned threads = requestedThreads != 0 ? requestedThreads : std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t superFrames =
        std::max(leastBytesPerWrite / superFrameBytes,
                 std::min(superFramesPerThread * threads, mostBytesPerWrite / superFrameBytes));
    return superFrames * info.frames_per_super_frame;
}

// The byte a silent sample is made of: 8-bit samples are unsigned around
// 128, wider ones signed around 0.
std::uint8_t silenceByte(int outputBits) { return outputBits == 8 ? 0x80 : 0x00; }

// "super-frame 3 of 10 cannot be decoded: its blocks do not tile a frame".
std::string undecodedMessage(const BadSuperFrame& bad, const zolf_stream_info& info)
{
    return "super-frame " + std::to_string(bad.index) + " of " + std::to_string(info.super_frames) +
           " cannot be decoded: " + zolf_status_string(bad.status);
}

void refuseToReplaceInput(const DecodeOptions& options)
{
    // equivalent() compares the files themselves, so a link to the input or another spelling of
    // its path is refused too. With an error code it returns false instead of throwing, which lets
    // an output that does not exist yet pass.
    std::error_code error;
    if (std::filesystem::equivalent(options.input, options.output, error))
        throw usageError(displayName(options.output) + ": is the input file; write the output under another name");
}

// Fills the writer's buffers from the stream in turn, with silence in
// place of each super-frame that does not decode when the caller keeps
// going past them.
class BufferFiller {
public:
    BufferFiller(OpenedStream& stream, const DecodeOptions& options, ProgressBar& progress)
        : stream(stream), options(options), progress(progress), reader(stream)
    {
    }

    // Fills `frames` frames of `buffer`, fewer only when the stream ends
    // early. Throws the error a bad super-frame is without keepGoing, after
    // `beforeFailure` has had the frames before it.
    template <typename BeforeFailure>
    std::int64_t fill(std::uint8_t* buffer, std::int64_t frames, const BeforeFailure& beforeFailure)
    {
        const std::int64_t frameBytes = stream.frameBytes();
        std::int64_t filled = 0;
        while (filled < frames) {
            if (silenceOwed > 0) {
                const std::int64_t n = std::min(silenceOwed, frames - filled);
                std::memset(buffer + filled * frameBytes, silenceByte(stream.info.output_bits),
                            static_cast<std::size_t>(n * frameBytes));
                filled += n;
                silenceOwed -= n;
                continue;
            }
            BadSuperFrame bad;
            const std::int64_t got = reader.read(buffer + filled * frameBytes, frames - filled, bad);
            filled += got;
            if (bad.index >= 0)
                passOver(bad, filled, beforeFailure);
            else if (got == 0)
                break;
        }
        return filled;
    }

    std::int64_t silenced = 0;

private:
    template <typename BeforeFailure>
    void passOver(const BadSuperFrame& bad, std::int64_t filled, const BeforeFailure& beforeFailure)
    {
        const std::string name = displayName(options.input);
        if (!options.keepGoing) {
            const bool toStream = beforeFailure(filled);
            throw inputError(name + ": " + undecodedMessage(bad, stream.info) +
                             (toStream ? "; the output stream ends before it" : "; no output written") +
                             " (zolf verify lists every bad super-frame)");
        }
        progress.finish();
        std::cerr << "zolf: " << name << ": " << undecodedMessage(bad, stream.info) << "; written as silence\n";
        ++silenced;
        silenceOwed = bad.frames;
        reader.skip(bad);
    }

    OpenedStream& stream;
    const DecodeOptions& options;
    ProgressBar& progress;
    StreamReader reader;
    std::int64_t silenceOwed = 0;
};

} // namespace

OpenedStream openForDecoding(const DecodeOptions& options)
{
    return openStream(options.input, options.rate, options.bits, options.threads);
}

int runDecode(OpenedStream& stream, const DecodeOptions& options, std::ostream& out)
{
    const zolf_stream_info& info = stream.info;
    const WaveContainer type = chooseFileType(options.type, utf8Name(options.output));
    const int fileBits = chooseFileBits(type, info.output_bits, options.bits);
    refuseToReplaceInput(options);

    const std::int64_t frameBytes = stream.frameBytes();
    // A stream that records its length ends inside its last super-frame.
    const auto outputBytes = static_cast<std::uint64_t>(info.frames * frameBytes);
    const std::uint64_t dataBytes = outputBytes * static_cast<std::uint64_t>(fileBits) /
                                    static_cast<std::uint64_t>(info.output_bits);
    const WaveFormat format{info.channels, info.output_rate, fileBits,
                            type == WaveContainer::wave ? chooseContainer(info.channels, fileBits, dataBytes) : type};
    const std::int64_t bufferFrames = std::min(framesPerWrite(info, frameBytes, options.threads), std::max<std::int64_t>(info.frames, 1));

    AtomicOutputFile file(options.output, AtomicOutputFile::Streams::allowed);
    WaveWriter writer = file.isStream()
                            ? WaveWriter(file.descriptor(), displayName(options.output), format, dataBytes)
                            : WaveWriter(file.descriptor(), displayName(options.output), format);
    writer.setTags(stream.facts.tags);
    const double audioSeconds = static_cast<double>(info.super_frames * info.frames_per_super_frame) /
                                static_cast<double>(info.output_rate);
    ProgressBar progress(!options.quiet && ProgressBar::stderrIsTerminal(), audioSeconds);

    // Decoding fills one buffer while the other is being written.
    BackgroundWaveWriter queue(writer, static_cast<std::size_t>(bufferFrames * frameBytes));
    BufferFiller filler(stream, options, progress);
    // What decoded before a bad super-frame goes out first: a stream ends
    // just before it.
    const auto writeWhatCame = [&](std::int64_t frames) {
        progress.finish();
        queue.submit(static_cast<std::size_t>(frames * frameBytes));
        queue.finish();
        return file.isStream();
    };
    for (std::int64_t done = 0; done < info.frames;) {
        std::uint8_t* buffer = queue.acquire();
        const std::int64_t wanted = std::min(bufferFrames, info.frames - done);
        const std::int64_t filled = filler.fill(buffer, wanted, writeWhatCame);
        queue.submit(static_cast<std::size_t>(filled * frameBytes));
        done += filled;
        if (filled < wanted)
            throw inputError(displayName(options.input) + ": the decoder ended after " + std::to_string(done) +
                             " of its " + std::to_string(info.frames) + " frames");
        progress.update(static_cast<double>(done) / static_cast<double>(info.frames));
    }
    queue.finish();
    writer.finish();
    file.commit();
    progress.finish();

    // Standard output carries the WAVE file itself.
    if (!options.quiet && !file.isStandardOutput())
        out << "wrote " << displayName(options.output) << ": " << fileTypeName(format.container) << ", "
            << info.channels << " channel" << (info.channels == 1 ? "" : "s") << ", " << info.output_rate << " Hz, "
            << fileBits << "-bit, " << info.frames << " samples per channel (" << info.factor << "x the stream's "
            << info.base_rate << " Hz)\n";
    if (filler.silenced != 0) {
        std::cerr << "zolf: " << displayName(options.input) << ": " << filler.silenced << " of " << info.super_frames
                  << " super-frames cannot be decoded and were written as silence\n";
        return exitBadInput;
    }
    return exitSuccess;
}

} // namespace zolfcli
