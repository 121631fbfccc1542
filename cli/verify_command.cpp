#include "cli/verify_command.h"

#include <algorithm>
#include <vector>
#include <string>

#include "cli/cli_error.h"
#include "cli/progress_bar.h"
#include "cli/stream_decoders.h"
#include "cli/stream_facts.h"
#include "format/output_defaults.h"

namespace zolfcli {

namespace {

// Super-frames checked between two looks at the progress bar, per thread.
constexpr std::uint64_t superFramesPerThreadRun = 16;

} // namespace

int runVerify(const VerifyOptions& options, std::ostream& out)
{
    const StreamFacts facts = inspectZolfStream(options.input);
    const std::uint32_t factor =
        withFileName(options.input, [&] { return chooseFactor(facts.header.sampleRate, options.rate); });
    const int outputBits = zolf::defaultOutputBits(facts.header.bitsPerSample);
    const auto decoder = openStreamDecoders(facts, factor, outputBits, options.threads);
    const zolf::OutputGeometry& stream = decoder->geometry();

    const double audioSeconds = static_cast<double>(facts.superFrameCount * facts.samplesPerSuperFrame) /
                                static_cast<double>(facts.header.sampleRate);
    ProgressBar progress(!options.quiet && ProgressBar::stderrIsTerminal(), audioSeconds);

    const std::string name = displayName(options.input);
    const std::uint64_t total = stream.superFrameCount();
    const std::uint64_t perRun = superFramesPerThreadRun * decoder->threadCount();
    std::vector<ZOLFover::DecodeFault> faults(static_cast<std::size_t>(std::min(perRun, total)));
    std::uint64_t bad = 0;
    for (std::uint64_t first = 0; first < total;) {
        const std::uint64_t count = std::min(perRun, total - first);
        decoder->decodeRun(first, count, nullptr, faults.data());
        for (std::uint64_t i = 0; i < count; ++i) {
            if (faults[i] == ZOLFover::DecodeFault::none)
                continue;
            ++bad;
            progress.finish();
            out << name << ": super-frame " << first + i << ": " << ZOLFover::describeFault(faults[i]) << '\n';
        }
        first += count;
        progress.update(static_cast<double>(first) / static_cast<double>(total));
    }
    progress.finish();

    if (facts.header.trueLengthIgnored != 0)
        out << name << ": its length chunk does not fit the stream and is ignored: every whole super-frame is "
                       "output, padding included\n";
    if (bad == 0) {
        out << name << ": all " << total << " super-frames decode cleanly at " << stream.sampleRate() << " Hz\n";
        return exitSuccess;
    }
    out << name << ": " << bad << " of " << total << " super-frames cannot be decoded at " << stream.sampleRate()
        << " Hz\n";
    return exitBadInput;
}

} // namespace zolfcli
