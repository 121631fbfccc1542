/*
 * Checks a stream by decoding it from start to end into a scratch buffer that is overwritten by
 * the next read. Each pass of the loop either advances by the frames it got or reports one bad
 * super-frame and steps over it, so a single run lists them all. The count of bad super-frames
 * alone decides the summary line and the exit code.
 */
#include "verify_command.h"

#include <algorithm>
#include <memory>
#include <string>

#include "cli_error.h"
#include "progress_bar.h"
#include "stream_decoder.h"

namespace zolfcli {

namespace {

// Bytes decoded between two looks at the progress bar.
constexpr std::int64_t bytesPerRead = 4 << 20;

} // namespace

int runVerify(const VerifyOptions& options, std::ostream& out)
{
    OpenedStream stream = openStream(options.input, options.rate, std::nullopt, options.threads);
    const zolf_stream_info& info = stream.info;
    const double audioSeconds = info.output_rate == 0 ? 0.0 : static_cast<double>(info.super_frames * info.frames_per_super_frame) /
                                                                 static_cast<double>(info.output_rate);
    ProgressBar progress(!options.quiet && ProgressBar::stderrIsTerminal(), audioSeconds);

    const std::string name = displayName(options.input);
    // At least one frame per read, even if a frame were larger than bytesPerRead; with 4-byte
    // frames a read asks for 1,048,576 frames.
    const std::int64_t framesPerRead = std::max<std::int64_t>(1, bytesPerRead / std::max<std::int64_t>(1, stream.frameBytes()));
    // A stream shorter than one read gets a buffer of just its own size.
    const auto scratch = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(std::min(framesPerRead, std::max<std::int64_t>(info.frames, 1)) * stream.frameBytes()));
    StreamReader reader(stream);
    std::int64_t bad = 0;
    for (std::int64_t done = 0; done < info.frames;) {
        BadSuperFrame failed;
        const std::int64_t got = reader.read(scratch.get(), std::min(framesPerRead, info.frames - done), failed);
        if (failed.index >= 0) {
            ++bad;
            // The progress line is ended first, so that the report does not land on top of it.
            progress.finish();
            out << name << ": super-frame " << failed.index << ": " << zolf_status_string(failed.status) << '\n';
            // Without the skip the next read would meet the same super-frame again; the position
            // afterwards tells how far it moved.
            reader.skip(failed);
            done = reader.position();
        } else if (got == 0) {
            break; // the decoder delivered all it has
        } else {
            done += got;
        }
        progress.update(static_cast<double>(done) / static_cast<double>(info.frames));
    }
    progress.finish();

    // Only a note: it changes neither the count nor the exit code.
    if (stream.facts.facts.recorded_length_ignored != 0)
        out << name << ": its length chunk does not fit the stream and is ignored: every whole super-frame is "
                       "output, padding included\n";
    if (bad == 0) {
        out << name << ": all " << info.super_frames << " super-frames decode cleanly at " << info.output_rate
            << " Hz\n";
        return exitSuccess;
    }
    out << name << ": " << bad << " of " << info.super_frames << " super-frames cannot be decoded at "
        << info.output_rate << " Hz\n";
    return exitBadInput;
}

} // namespace zolfcli
