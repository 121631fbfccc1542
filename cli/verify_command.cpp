#include "cli/verify_command.h"

#include <memory>
#include <string>

#include "cli/cli_error.h"
#include "cli/progress_bar.h"
#include "cli/stream_decoder.h"
#include "cli/stream_facts.h"

namespace zolfcli {

int runVerify(const VerifyOptions& options, std::ostream& out)
{
    const StreamFacts facts = inspectZolfStream(options.input);
    const std::uint32_t factor =
        withFileName(options.input, [&] { return chooseFactor(facts.header.sampleRate, options.rate); });
    const int outputBits = defaultOutputBits(facts.header.bitsPerSample);
    StreamDecoder decoder(facts, factor, outputBits);
    const auto buffer = std::make_unique<std::uint8_t[]>(decoder.superFrameBytes());

    const double audioSeconds = static_cast<double>(facts.superFrameCount * facts.samplesPerSuperFrame) /
                                static_cast<double>(facts.header.sampleRate);
    ProgressBar progress(!options.quiet && ProgressBar::stderrIsTerminal(), audioSeconds);

    const std::string name = displayName(options.input);
    const std::uint64_t total = decoder.superFrameCount();
    std::uint64_t bad = 0;
    std::uint64_t unchecked = 0;
    for (std::uint64_t k = 0; k < total; ++k) {
        ZOLFover::DecodeFault fault = ZOLFover::DecodeFault::none;
        if (!decoder.decodeNext(buffer.get(), fault)) {
            ++bad;
            progress.finish();
            out << name << ": super-frame " << k << ": " << ZOLFover::describeFault(fault) << '\n';
            if (!decoder.seekToSuperFrame(k + 1)) {
                out << name << ": super-frames " << k + 1 << " to " << total - 1
                    << " lie beyond the reach of a seek and were not checked\n";
                unchecked = total - (k + 1);
                break;
            }
        }
        progress.update(static_cast<double>(k + 1) / static_cast<double>(total));
    }
    progress.finish();

    if (bad == 0 && unchecked == 0) {
        out << name << ": all " << total << " super-frames decode cleanly at " << decoder.sampleRate() << " Hz\n";
        return exitSuccess;
    }
    out << name << ": " << bad << " of " << total << " super-frames cannot be decoded at " << decoder.sampleRate()
        << " Hz";
    if (unchecked != 0)
        out << ", " << unchecked << " not checked";
    out << '\n';
    return exitBadInput;
}

} // namespace zolfcli
