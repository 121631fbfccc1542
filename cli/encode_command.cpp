#include "cli/encode_command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "cli/atomic_output_file.h"
#include "cli/cli_error.h"
#include "cli/progress_bar.h"
#include "cli/stream_facts.h"
#include "cli/thread_option.h"
#include "encoder/encode_error.h"
#include "encoder/encode_file.h"
#include "encoder/audio_file_reader.h"

namespace zolfcli {

namespace {

using ZOLFencoding::EncodeError;

// The encoder's output on the atomic file's descriptor, each part written
// at its place.
class DescriptorSink final : public ZOLFencoding::OutputSink {
public:
    DescriptorSink(int descriptor, std::string name) : fd(descriptor), name(std::move(name)) {}

    void writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count) override
    {
        while (count > 0) {
            const ssize_t done = ::pwrite(fd, bytes, count, static_cast<off_t>(position));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                throw inputError(name + ": cannot write the output file: " +
                                 (done < 0 ? std::strerror(errno) : "no space written"));
            bytes += done;
            count -= static_cast<std::size_t>(done);
            position += static_cast<std::uint64_t>(done);
        }
    }

private:
    int fd;
    std::string name;
};

// The option behind a setting the encoder refused, as the user gave it,
// in place of the encoder's name for the setting.
std::string optionFor(EncodeError::Setting setting, const ZOLFencoding::EncodeSettings& s)
{
    using Setting = EncodeError::Setting;
    switch (setting) {
    case Setting::quality: return "--quality";
    case Setting::framesPerSuperFrame: return "--frames";
    case Setting::samplesPerFrame: return "--samples";
    case Setting::domainPositionDivisor: return "--divisor";
    case Setting::frameSize: {
        const std::string frames = "--frames " + std::to_string(s.framesPerSuperFrame);
        const std::string samples = "--samples " + std::to_string(s.samplesPerFrame);
        if (s.framesPerSuperFrame != 0 && s.samplesPerFrame != 0)
            return frames + " x " + samples;
        if (s.framesPerSuperFrame != 0)
            return frames;
        if (s.samplesPerFrame != 0)
            return samples;
        return "--frames x --samples";
    }
    case Setting::baseRate: return "--base-rate " + std::to_string(s.baseRate) + " Hz";
    case Setting::lossless: return "--lossless";
    case Setting::none: break;
    }
    return {};
}

CliError translate(const EncodeError& error, const EncodeOptions& options)
{
    switch (error.kind()) {
    case EncodeError::Kind::badSettings: {
        const std::string option = optionFor(error.setting(), options.settings);
        return usageError(option.empty() ? error.what() : option + error.complaint());
    }
    case EncodeError::Kind::badOutput: return inputError(error.what());
    case EncodeError::Kind::badInput: break;
    }
    const std::string message = error.what();
    const std::string name = displayName(options.input);
    // Messages from reading the file already name it, by the name it was
    // read under (for standard input, not the one shown).
    const std::string readName = options.input.string();
    if (message.compare(0, readName.size() + 1, readName + ":") == 0)
        return inputError(name + message.substr(readName.size()));
    return inputError(name + ": " + message);
}

std::string sizeText(double bytes)
{
    char text[32];
    if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else if (bytes >= 1e3)
        std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    return text;
}

std::string describeChannels(const ZOLFencoding::StreamLayout& layout)
{
    if (layout.channelCount == 1)
        return "mono";
    return layout.mixingMode == zolf::midSideMixing ? "stereo as mid/side" : "stereo as left and right";
}

// What was read differs from what the file holds or announces; the coding
// goes on with what there is, and the user hears of it. A cut-short file is
// known before coding, clipping and a read that stops early after it.
void warnBeforeCoding(const ZOLFencoding::AudioFileReader& input, const std::string& name, std::ostream& warnings)
{
    if (input.announcedFrames() > input.frames())
        warnings << "zolf: warning: " << name << ": cut short: its header announces " << input.announcedFrames()
                 << " frames, the file holds " << input.frames() << "; coding those " << input.frames() << "\n";
}

void warnAfterCoding(const ZOLFencoding::AudioFileReader& input, const ZOLFencoding::EncodeSummary& summary,
                     const std::string& name, std::ostream& warnings)
{
    if (summary.inputFrames < input.frames())
        warnings << "zolf: warning: " << name << ": reading stopped after " << summary.inputFrames << " of its "
                 << input.frames() << " frames; the rest of the stream is silence\n";
    if (summary.clippedSamples > 0)
        warnings << "zolf: warning: " << name << ": " << summary.clippedSamples << " sample"
                 << (summary.clippedSamples == 1 ? "" : "s") << " beyond full scale (+-1.0) clipped\n";
}

// The input's tags (unless dropped) with each --tag added or replacing the
// tag of its name.
std::vector<zolf::Tag> tagsFor(std::vector<zolf::Tag> tags, const EncodeOptions& options)
{
    if (options.noTags)
        tags.clear();
    for (const std::string& argument : options.tags) {
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0)
            throw usageError("--tag " + argument + ": write NAME=VALUE");
        const std::string name = argument.substr(0, equals);
        const auto id = zolf::infoTagIdForUserName(name);
        if (!id)
            throw usageError("--tag " + name + "=...: no such tag; use " + zolf::infoTagNamesHint);
        zolf::setInfoTag(tags, zolf::Tag{*id, argument.substr(equals + 1)});
    }
    return tags;
}

} // namespace

CLI::App* addEncodeCommand(CLI::App& app, EncodeOptions& options)
{
    CLI::App* command = app.add_subcommand(
        "encode", "Code an audio file (WAV, FLAC, AIFF, W64..., mono or stereo) into a ZOLF stream");
    // The inputs and where their outputs go are the caller's (many_files.h).
    ZOLFencoding::EncodeSettings& s = options.settings;
    command->add_option("--frames", s.framesPerSuperFrame, "Most frames per super-frame (default 16); fewer where that pads the input by less")
        ->check(CLI::Range(1u, ZOLFencoding::maxFramesPerSuperFrame));
    command->add_option("--samples", s.samplesPerFrame,
                        "Samples per frame at the base rate (default 512; an input shorter than a frame gets "
                        "a frame of its own length)")
        ->check(CLI::Range(1u, ZOLFencoding::maxSamplesPerFrame));
    command->add_option("--divisor", s.domainPositionDivisor,
                        "Domain position divisor (default 2 where the items are fitted above the base rate, else 1)")
        ->check(CLI::Range(1u, ZOLFencoding::maxDomainPositionDivisor));
    CLI::Option* quality =
        command
            ->add_option("--quality", s.quality,
                         "0 to 10: every left and right sample stays within 2^(10 - Q) LSB of the input at the "
                         "base rate (default 10: one LSB)")
            ->check(CLI::Range(0, ZOLFencoding::maxQuality));
    CLI::Option* lossless =
        command->add_flag("--lossless", s.lossless,
                          "Bit-identical left and right at the base rate; stereo is then coded as left and "
                          "right, so the data chunk alone plays the left channel");
    lossless->excludes(quality);
    command->add_option("--base-rate", s.baseRate,
                        "For a master at 2, 4, 8... times HZ: write the data chunk at HZ and fit the items to the "
                        "master's rate")
        ->check(CLI::Validator(
            [](const std::string& value) {
                return value.find_first_not_of('0') == std::string::npos
                           ? std::string("0 Hz is no rate; leave --base-rate out for no master")
                           : std::string();
            },
            "HZ > 0"))
        ->excludes(lossless);
    command->add_option("--tag", options.tags,
                        "NAME=VALUE: add or replace a tag (title, artist, album, date, genre, tracknumber, comment, "
                        "copyright, software, or a four-letter INFO id); may be repeated");
    command->add_flag("--no-tags", options.noTags, "Drop the input's own tags (--tag still adds)");
    addThreadsOption(*command, s.threads, "Encoding threads");
    command->add_flag("-q,--quiet", options.quiet, "No progress bar and no summary");
    return command;
}

int runEncode(const EncodeOptions& options, std::ostream& out, std::ostream& warnings)
{
    std::error_code ignored;
    if (std::filesystem::equivalent(options.input, options.output, ignored))
        throw usageError(displayName(options.output) + ": is the input file; write the output under another name");
    try {
        ZOLFencoding::AudioFileReader input(options.input);
        input.replaceTags(tagsFor(input.format().tags, options));
        // Refuses what cannot be coded before any output file exists.
        const ZOLFencoding::StreamLayout plan =
            ZOLFencoding::planStream(input.format(), input.frames(), options.settings);
        warnBeforeCoding(input, displayName(options.input), warnings);

        AtomicOutputFile file(options.output);
        DescriptorSink sink(file.descriptor(), displayName(options.output));
        const double audioSeconds =
            static_cast<double>(input.frames()) / static_cast<double>(input.format().sampleRate);
        ProgressBar progress(!options.quiet && ProgressBar::stderrIsTerminal(), audioSeconds);
        const auto started = std::chrono::steady_clock::now();
        const ZOLFencoding::EncodeSummary summary = ZOLFencoding::encodeStream(
            input, options.settings, sink, [&progress](double fraction) { progress.update(fraction); });
        file.commit();
        progress.finish();
        warnAfterCoding(input, summary, displayName(options.input), warnings);

        if (!options.quiet) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const auto& layout = summary.layout;
            out << "wrote " << displayName(options.output) << ": " << describeChannels(layout) << ", "
                << layout.sampleRate << " Hz, " << layout.bitsPerSample << "-bit, " << layout.superFrames
                << " super-frame" << (layout.superFrames == 1 ? "" : "s") << "; data "
                << sizeText(static_cast<double>(summary.dataBytes)) << ", FIND "
                << sizeText(static_cast<double>(summary.findBytes)) << " ("
                << sizeText(static_cast<double>(summary.findBytes) / audioSeconds) << "/s)";
            if (seconds > 0.0) {
                char speed[48];
                std::snprintf(speed, sizeof speed, "; %.1fx realtime on %u thread%s", audioSeconds / seconds,
                              summary.threads, summary.threads == 1 ? "" : "s");
                out << speed;
            }
            out << '\n';
            if (plan.fit == ZOLFencoding::StreamFit::master)
                out << "  items fitted at " << plan.sampleRate * plan.fitFactor << " Hz (factor " << plan.fitFactor
                    << ")\n";
        }
        return exitSuccess;
    } catch (const EncodeError& error) {
        throw translate(error, options);
    }
}

} // namespace zolfcli
