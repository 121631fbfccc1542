/*
 * Codes one audio file into a ZOLF stream and declares the command-line options that steer it. A
 * run opens the input, has the encoder check the format and settings, and only then creates the
 * output file. Blocks of samples then flow from the reader through a feeder into the encoder,
 * whose bytes come back through two callbacks that write them at a tracked offset. Failures travel
 * as thrown command errors, with a failed write's own message kept beside that offset because the
 * callbacks can return only a number. The output is committed after the encoder has finished
 * without error, and warnings and the summary follow.
 */
#include "encode_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <CLI/CLI.hpp>

#include "atomic_output_file.h"
#include "audio_file_reader.h"
#include "cli_error.h"
#include "descriptor_io.h"
#include "progress_bar.h"
#include "stream_facts.h"
#include "thread_option.h"
#include "zolf_handles.h"

namespace zolfcli {

namespace {

// Frames read from the input and handed to the encoder at a time.
constexpr std::uint64_t blockFrames = 1 << 16;

// The encoder's output on the atomic file's descriptor, each part written
// at its place; the first failure is kept in the command's words.
struct OutputPlace {
    int descriptor = -1;
    std::string name;
    // Byte offset where the next write lands. The descriptor's own position is not consulted, so
    // this number alone decides the place.
    std::uint64_t position = 0;
    // Empty until a write fails; encodingFailure takes a non-empty text as the sign that the
    // output, not the encoder, was at fault.
    std::string failure;
};

// The encoder's write callback: `user` is the OutputPlace that runEncode gave to
// zolf_encoder_open_io. Returns 0 once all bytes are written and -1 otherwise, leaving the reason
// in `failure` for encodingFailure to report.
int writeAtPlace(void* user, const void* buffer, std::int64_t bytes)
{
    auto& place = *static_cast<OutputPlace*>(user);
    const auto count = static_cast<std::size_t>(bytes);
    const std::string failure = writeAllAt(place.descriptor, buffer, count, place.position, "no space written");
    if (!failure.empty()) {
        place.failure = place.name + ": cannot write the output file: " + failure;
        return -1;
    }
    // Moves on only after the whole part is written, so consecutive writes lie end to end: 100
    // bytes at 0, then the next at 100.
    place.position += count;
    return 0;
}

// Touches no file: it only records the offset for the next writeAtPlace, which lets the encoder
// return to earlier bytes and overwrite them.
int seekInPlace(void* user, std::int64_t offset)
{
    static_cast<OutputPlace*>(user)->position = static_cast<std::uint64_t>(offset);
    return 0;
}

zolf_encode_options encodeOptionsOf(const EncodeSettings& s)
{
    zolf_encode_options options;
    // Must come before the assignments: it fills the whole struct, so a field not set below keeps
    // the library's default.
    zolf_encode_options_init(&options);
    options.quality = s.quality;
    options.lossless = s.lossless ? 1 : 0;
    options.base_rate = static_cast<int>(s.baseRate);
    options.threads = static_cast<int>(s.threads);
    options.frames_per_super_frame = static_cast<int>(s.framesPerSuperFrame);
    options.samples_per_frame = static_cast<int>(s.samplesPerFrame);
    options.domain_position_divisor = static_cast<int>(s.domainPositionDivisor);
    return options;
}

// Decimal units, not powers of 1024: 1500000 gives "1.5 MB", 1500 gives "1.5 kB" and 999 gives
// "999 B". The unit is chosen before rounding, so 999960 prints as "1000.0 kB".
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

std::string describeChannels(int channels, int mixer)
{
    // Mono is settled first, so `mixer` matters only for stereo.
    if (channels == 1)
        return "mono";
    return mixer == ZOLF_MIXER_NONE ? "stereo as left and right" : "stereo as mid/side";
}

// --tag NAME=VALUE, split; the name is the encoder's to accept.
std::vector<NamedTag> tagArguments(const EncodeOptions& options)
{
    std::vector<NamedTag> tags;
    for (const std::string& argument : options.tags) {
        // Splits at the first equals sign, so "comment=a=b" has the value "a=b". "title" and "=x"
        // are refused here, while "title=" passes on with an empty value.
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0)
            throw usageError("--tag " + argument + ": write NAME=VALUE");
        tags.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
    }
    return tags;
}

// The input's tags (unless dropped), then each --tag, adding a tag or
// replacing the one of its name.
void setTags(zolf_encoder* encoder, const AudioFileReader& input, const std::vector<NamedTag>& arguments,
             const EncodeOptions& options)
{
    // The order lets --tag win over the input's tag of the same name. A tag refused here came from
    // the file and ends with the bad-input status; one refused in the second loop was typed by the
    // user and is a usage error.
    if (!options.noTags)
        for (const NamedTag& tag : input.format().tags)
            if (zolf_encoder_set_tag(encoder, tag.first.c_str(), tag.second.c_str()) != 0)
                throw inputError(displayName(options.input) + ": " + zolf_last_error());
    for (const NamedTag& tag : arguments)
        if (zolf_encoder_set_tag(encoder, tag.first.c_str(), tag.second.c_str()) != 0)
            throw usageError("--tag " + tag.first + "=...: " + zolf_last_error());
}

// What was read differs from what the file holds or announces; the coding
// goes on with what there is, and the user hears of it. A cut-short file is
// known before coding, clipping and a read that stops early after it.
void warnBeforeCoding(const AudioFileReader& input, const std::string& name, std::ostream& warnings)
{
    if (input.announcedFrames() > input.frames())
        warnings << "zolf: warning: " << name << ": cut short: its header announces " << input.announcedFrames()
                 << " frames, the file holds " << input.frames() << "; coding those " << input.frames() << "\n";
}

// Needs the finished encoder's summary, since the clipped count comes from there, and the feeder's
// count of frames really read.
void warnAfterCoding(std::uint64_t framesRead, const AudioFileReader& input, const zolf_encode_summary& summary,
                     const std::string& name, std::ostream& warnings)
{
    if (framesRead < input.frames())
        warnings << "zolf: warning: " << name << ": reading stopped after " << framesRead << " of its "
                 << input.frames() << " frames; the rest of the stream is silence\n";
    if (summary.clipped_samples > 0)
        warnings << "zolf: warning: " << name << ": " << summary.clipped_samples << " sample"
                 << (summary.clipped_samples == 1 ? "" : "s") << " beyond full scale (+-1.0) clipped\n";
}

// Hands the whole input to the encoder, a block at a time, as the reader
// reads it: integer PCM as left-justified 32-bit samples, the rest as
// doubles, which the encoder rounds. Where reading stops early the rest is
// silence. Returns the frames read.
class Feeder {
public:
    Feeder(AudioFileReader& input, zolf_encoder* encoder) : input(input), encoder(encoder)
    {
        // Room for one full block, interleaved: stereo takes 65536 * 2 = 131072 elements. Only one
        // of the two vectors is sized, and the other methods test doubles.empty() to know which
        // sample type is in use.
        const auto samples = static_cast<std::size_t>(blockFrames) * static_cast<std::size_t>(input.format().channels);
        if (input.format().readsAsDoubles)
            doubles.resize(samples);
        else
            ints.resize(samples);
    }

    // False when the encoder refuses the frames (zolf_encoder_status says why).
    bool feed(std::uint64_t& framesRead)
    {
        // With 150000 frames the blocks are 65536, 65536 and 18928. If the second read yields only
        // 10000, framesRead ends at 75536, the other 55536 frames of that block are zeroed, and
        // finishWithSilence writes the last 18928.
        for (std::uint64_t done = 0; done < input.frames();) {
            const std::uint64_t want = std::min(blockFrames, input.frames() - done);
            const std::uint64_t got = read(want);
            framesRead += got;
            if (got < want)
                silence(got, want);
            // Writes `want` frames, not `got`, so the encoder receives exactly the frame count
            // declared in its format even when reading falls short.
            if (write(want) < 0)
                return false;
            done += want;
            if (got < want)
                return finishWithSilence(done);
        }
        return true;
    }

private:
    std::uint64_t read(std::uint64_t frames)
    {
        if (stopped)
            return 0;
        const std::uint64_t got =
            doubles.empty() ? input.readInts(ints.data(), frames) : input.readDoubles(doubles.data(), frames);
        stopped = got < frames;
        return got;
    }

    void silence(std::uint64_t from, std::uint64_t to)
    {
        // Frames are interleaved, so frame numbers become element indexes through the channel
        // count: in stereo, frame 10000 starts at element 20000. `to` is exclusive.
        const auto channels = static_cast<std::size_t>(input.format().channels);
        if (doubles.empty())
            std::fill(ints.begin() + static_cast<std::ptrdiff_t>(from * channels),
                      ints.begin() + static_cast<std::ptrdiff_t>(to * channels), 0);
        else
            std::fill(doubles.begin() + static_cast<std::ptrdiff_t>(from * channels),
                      doubles.begin() + static_cast<std::ptrdiff_t>(to * channels), 0.0);
    }

    std::int64_t write(std::uint64_t frames)
    {
        const auto n = static_cast<std::int64_t>(frames);
        return doubles.empty() ? zolf_encoder_write_s32(encoder, ints.data(), n)
                               : zolf_encoder_write_double(encoder, doubles.data(), n);
    }

    // Silence from `done` to the end of the input.
    bool finishWithSilence(std::uint64_t done)
    {
        // One clearing serves every block below, because the first is the largest and nothing
        // refills the buffer. When `done` is already the end, nothing is cleared or written and
        // the result is true.
        silence(0, std::min(blockFrames, input.frames() - done));
        while (done < input.frames()) {
            const std::uint64_t want = std::min(blockFrames, input.frames() - done);
            if (write(want) < 0)
                return false;
            done += want;
        }
        return true;
    }

    // Both are borrowed: the feeder closes neither, and they must outlive it.
    AudioFileReader& input;
    zolf_encoder* encoder;
    std::vector<std::int32_t> ints;
    std::vector<double> doubles;
    bool stopped = false;
};

// The error a failed encoder ends the command with: the output's own when
// writing it failed.
CliError encodingFailure(zolf_status status, const OutputPlace& place, const EncodeOptions& options)
{
    // Checked before the status because this text names the output file and the system's reason,
    // which a status code cannot carry.
    if (!place.failure.empty())
        return inputError(place.failure);
    return encoderRefusal(status, options.settings, displayName(options.input));
}

// Fits ProgressBar::update to the encoder's plain function callback; `user` is the bar's address,
// so the bar must live as long as the encoder may report.
void progressTo(void* user, double fraction) { static_cast<ProgressBar*>(user)->update(fraction); }

} // namespace

bool encoderBuilt() { return (zolf_features() & ZOLF_FEATURE_ENCODER) != 0; }

void requireEncoder()
{
    if (!encoderBuilt())
        throw usageError(std::string("encode: this build of zolf has no encoder (") + zolf_build_string() +
                         "); it describes, decodes and verifies ZOLF streams. Encode with a build that has one");
}

// The options are bound by reference and filled when the command line is parsed, after this
// returns, so `options` must stay alive and in place until then. A field whose option is absent
// keeps its value.
CLI::App* addEncodeCommand(CLI::App& app, EncodeOptions& options)
{
    CLI::App* command = app.add_subcommand(
        "encode", std::string("Code an audio file (WAV, FLAC, AIFF, W64..., mono or stereo) into a ZOLF stream") +
                      (encoderBuilt() ? "" : " (not in this build, whose libzolf has no encoder)"));
    // The inputs and where their outputs go are the caller's (many_files.h).
    EncodeSettings& s = options.settings;
    // The braces give both ends of the range the same type, as CLI::Range needs, and reject a
    // constant that would not fit.
    command->add_option("--frames", s.framesPerSuperFrame, "Most frames per super-frame (default 16); fewer where that pads the input by less")
        ->check(CLI::Range(1u, unsigned{ZOLF_MAX_FRAMES_PER_SUPER_FRAME}));
    command->add_option("--samples", s.samplesPerFrame,
                        "Samples per frame at the base rate (default 512; an input shorter than a frame gets "
                        "a frame of its own length)")
        ->check(CLI::Range(1u, unsigned{ZOLF_MAX_SAMPLES_PER_FRAME}));
    command->add_option("--divisor", s.domainPositionDivisor,
                        "Domain position divisor (default 2 where the items are fitted above the base rate, else 1)")
        ->check(CLI::Range(1u, unsigned{ZOLF_MAX_DOMAIN_POSITION_DIVISOR}));
    // Each step down doubles the allowed error: Q 10 allows 1 LSB, Q 9 allows 2 and Q 7 allows 8.
    CLI::Option* quality =
        command
            ->add_option("--quality", s.quality,
                         "0 to 10: every left and right sample stays within 2^(10 - Q) LSB of the input at the "
                         "base rate (default 10: one LSB)")
            ->check(CLI::Range(0, ZOLF_MAX_QUALITY));
    CLI::Option* lossless =
        command->add_flag("--lossless", s.lossless,
                          "Bit-identical left and right at the base rate; stereo is then coded as left and "
                          "right, so the data chunk alone plays the left channel");
    // The exclusion works in both directions, so the order of the two on the command line does not
    // matter.
    lossless->excludes(quality);
    command->add_option("--base-rate", s.baseRate,
                        "For a master at 2, 4, 8... times HZ: write the data chunk at HZ and fit the items to the "
                        "master's rate")
        ->check(CLI::Validator(
            [](const std::string& value) {
                // A base rate of 0 stands for "not given" in the settings, so a typed "0" or "000"
                // is refused instead of being silently ignored. The range's upper end keeps the
                // later cast to int from overflowing.
                return value.find_first_not_of('0') == std::string::npos
                           ? std::string("0 Hz is no rate; leave --base-rate out for no master")
                           : std::string();
            },
            "HZ > 0"))
        ->check(CLI::Range(0u, unsigned{INT32_MAX}))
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
    // Compares the files themselves, not their spelling, so a link or another path to the input is
    // caught too. An output that does not exist yet sets the error code and yields false, which is
    // the normal case.
    std::error_code ignored;
    if (std::filesystem::equivalent(options.input, options.output, ignored))
        throw usageError(displayName(options.output) + ": is the input file; write the output under another name");
    const std::string inputName = displayName(options.input);
    AudioFileReader input(options.input);
    // Split before the output is opened, so a malformed --tag ends the command without creating
    // anything.
    const std::vector<NamedTag> tagsGiven = tagArguments(options);
    const AudioFileFormat& audio = input.format();
    if (audio.channels > 2)
        throw inputError(inputName + ": " + std::to_string(audio.channels) +
                         " channels: a ZOLF stream holds one channel or a stereo pair; mix down to stereo first");
    zolf_audio_format format{};
    format.rate = audio.sampleRate;
    format.channels = audio.channels;
    format.bits = audio.bits;
    // The frames the file holds, not those its header announces; the feeder supplies exactly this
    // many.
    format.frames = static_cast<std::int64_t>(input.frames());
    const zolf_encode_options encodeOptions = encodeOptionsOf(options.settings);
    // Refuses what cannot be coded before any output file exists.
    if (const zolf_status refused = zolf_encode_check(&format, &encodeOptions); refused != ZOLF_OK)
        throw encoderRefusal(refused, options.settings, inputName);
    warnBeforeCoding(input, inputName, warnings);

    // The file and `place` are declared before the encoder handle and so outlive it: the
    // callbacks' descriptor and OutputPlace are still valid while the handle is destroyed after a
    // throw.
    AtomicOutputFile file(options.output);
    OutputPlace place{file.descriptor(), displayName(options.output), 0, {}};
    const zolf_output_io io{writeAtPlace, seekInPlace};
    zolf_status status = ZOLF_OK;
    EncoderHandle encoder(zolf_encoder_open_io(&io, &place, &format, &encodeOptions, &status));
    if (!encoder)
        throw encodingFailure(status, place, options);
    // Tags are set before the first frame is fed.
    setTags(encoder.get(), input, tagsGiven, options);
    const double audioSeconds = static_cast<double>(input.frames()) / static_cast<double>(audio.sampleRate);
    ProgressBar progress(!options.quiet && ProgressBar::stderrIsTerminal(), audioSeconds);
    zolf_encoder_set_progress(encoder.get(), progressTo, &progress);

    const auto started = std::chrono::steady_clock::now();
    // Starts at zero because feed adds to it.
    std::uint64_t framesRead = 0;
    if (!Feeder(input, encoder.get()).feed(framesRead))
        throw encodingFailure(zolf_encoder_status(encoder.get()), place, options);
    zolf_encode_summary summary{};
    // The handle gives up the encoder before the call, so its destructor does not act on it again,
    // even if finishing fails. From here the returned status is the one to ask, no longer
    // zolf_encoder_status.
    status = zolf_encoder_finish(encoder.release(), &summary);
    if (status != ZOLF_OK)
        throw encodingFailure(status, place, options);
    // Every failure above throws past this line, so an incomplete stream is never committed.
    file.commit();
    progress.finish();
    // Written even with --quiet, which silences only the bar and the summary, and after the bar
    // has finished.
    warnAfterCoding(framesRead, input, summary, inputName, warnings);

    if (!options.quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        out << "wrote " << displayName(options.output) << ": " << describeChannels(audio.channels, summary.mixer)
            << ", " << summary.base_rate << " Hz, " << summary.stream_bits << "-bit, " << summary.super_frames
            << " super-frame" << (summary.super_frames == 1 ? "" : "s") << "; data "
            << sizeText(static_cast<double>(summary.data_bytes)) << ", FIND "
            << sizeText(static_cast<double>(summary.find_bytes)) << " ("
            << sizeText(static_cast<double>(summary.find_bytes) / audioSeconds) << "/s)";
        // Guards the division when the clock shows no time passed. Sixty seconds of audio coded in
        // 1.5 seconds prints "40.0x realtime".
        if (seconds > 0.0) {
            char speed[48];
            std::snprintf(speed, sizeof speed, "; %.1fx realtime on %d thread%s", audioSeconds / seconds,
                          summary.threads, summary.threads == 1 ? "" : "s");
            out << speed;
        }
        out << '\n';
        // Widened to 64 bits before multiplying, so a high rate times the factor cannot overflow
        // an int: 48000 Hz with factor 4 prints 192000 Hz.
        if (options.settings.baseRate != 0)
            out << "  items fitted at " << std::int64_t{summary.base_rate} * summary.fit_factor << " Hz (factor "
                << summary.fit_factor << ")\n";
    }
    // Warnings do not change the status: a cut-short or clipped input that was coded still counts
    // as success.
    return exitSuccess;
}

} // namespace zolfcli
