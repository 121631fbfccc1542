// zolf: describes, decodes, verifies and encodes ZOLF streams from the command line.
#include "command_line.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli_error.h"
#include "decode_command.h"
#include "encode_command.h"
#include "file_names.h"
#include "info_command.h"
#include "input_spool.h"
#include "many_files.h"
#include "signal_cleanup.h"
#include "standard_output.h"
#include "thread_option.h"
#include "verify_command.h"
#include "zolf/zolf.h"

namespace {

using namespace zolfcli;

// File names as given, UTF-8 text, as paths.
std::vector<std::filesystem::path> pathsOf(const std::vector<std::string>& names)
{
    std::vector<std::filesystem::path> paths;
    for (const std::string& name : names)
        paths.push_back(pathFromUtf8(name));
    return paths;
}

// Declares --factor and --rate on a command. The parser writes into `factor` and `hz`, and the
// callback copies a value into `rate` only when its option was given, so an absent option leaves
// `rate` as it was. The callback holds references to all three, which must therefore live until
// the parse is over. A command has one such callback: setting another on it would replace this
// one.
void addRateOptions(CLI::App& command, RateRequest& rate, std::int64_t& factor, std::int64_t& hz)
{
    // Within what libzolf's options hold; libzolf says which of those a
    // stream renders at.
    CLI::Option* factorOption =
        command.add_option("--factor", factor, "Upsample factor U, a power of two: output rate = base rate x U")
            ->check(CLI::Range(std::int64_t{1}, std::int64_t{INT32_MAX}));
    CLI::Option* rateOption =
        command.add_option("--rate", hz, "Output rate in Hz, a power-of-two multiple of the base rate")
            ->check(CLI::Range(std::int64_t{1}, std::int64_t{INT32_MAX}));
    // Giving both options is a parse error, so at most one of the two copies below takes place.
    factorOption->excludes(rateOption);
    command.callback([&rate, &factor, &hz, factorOption, rateOption] {
        if (factorOption->count() > 0)
            rate.factor = factor;
        if (rateOption->count() > 0)
            rate.rate = hz;
    });
}

// -o, --output-dir and -f of the commands that write files.
void addOutputOptions(CLI::App& command, OutputNaming& naming, const std::string& outputHelp)
{
    // Options with a function rather than a bound variable, so that the text goes through
    // pathFromUtf8(). The function runs only when the option is present; runDecodeFiles() relies
    // on `output` staying unset otherwise to know that it must derive a name.
    command.add_option_function<std::string>(
        "-o,--output", [&naming](const std::string& name) { naming.output = pathFromUtf8(name); }, outputHelp);
    command.add_option_function<std::string>(
        "--output-dir", [&naming](const std::string& name) { naming.directory = pathFromUtf8(name); },
        "Folder for the derived output names (default: beside each input)");
    command.add_flag("-f,--force", naming.force,
                     "Replace an existing output file (without it an existing file is refused; FIFOs, devices "
                     "and - are written as they are)");
}

// Each command's --help ends with its own examples; --version works after
// a command too.
void describeCommand(CLI::App& command, const std::string& version, const std::string& examples)
{
    command.set_version_flag("-V,--version", version);
    command.footer("Examples:\n" + examples + "Exit status: 0 success, 1 bad input, 2 bad usage.");
}

// Declares the commands, parses the line and runs the command chosen. The options are bound to
// local variables here, which stay alive through both the parse and the command. Usage faults
// found here are printed and returned as exitBadUsage; failures inside a command leave as
// exceptions for runCommandLine() to report.
int run(int argc, char** argv)
{
    CLI::App app{"Describes, decodes, verifies and encodes ZOLF fractal audio streams. A ZOLF stream renders at its "
                 "base rate or at a power-of-two multiple of it.",
                 "zolf"};
    const std::string version = std::string("zolf ") + ZOLF_VERSION;
    app.set_version_flag("-V,--version", version);
    // A missing command is reported after the parse, so that an unknown
    // option is named first.
    app.require_subcommand(0, 1);
    app.footer("Commands' own options and examples: zolf COMMAND --help\n"
               "Exit status: 0 success, 1 bad input, 2 bad usage.");

    std::vector<std::string> infoFiles;
    bool json = false;
    CLI::App* info = app.add_subcommand("info", "Describe a file: fmt fields, the eight ZOLF words, mixer, "
                                                "super-frames, duration and the rates it renders at");
    info->add_option("FILE", infoFiles, "ZOLF streams or WAVE files")->required();
    info->add_flag("--json", json, "Print one JSON object (an array of them for several files) instead of the listing");
    // Parsed so that the option is accepted, then left unused: runInfoFiles() takes no thread
    // count.
    unsigned infoThreads = 0;
    addThreadsOption(*info, infoThreads, "Ignored: describing a file decodes nothing");

    DecodeOptions decode;
    std::vector<std::string> decodeInputs;
    OutputNaming decodeNaming;
    std::int64_t decodeFactor = 0;
    std::int64_t decodeRate = 0;
    // Not a width --bits accepts; the value is copied into the decode options only when the option
    // was given.
    int decodeBits = 0;
    CLI::App* decodeCommand = app.add_subcommand(
        "decode", "Decode a ZOLF stream into a WAVE, FLAC, Wave64, RF64 or AIFF file, by default at the highest rate up to " +
                      std::to_string(ZOLF_DEFAULT_MAX_RATE) + " Hz");
    decodeCommand->add_option("FILE", decodeInputs, "ZOLF streams")->required();
    addOutputOptions(*decodeCommand, decodeNaming,
                     "File to write, with one FILE (replaced only once complete); .flac, .w64, .rf64 and .aif(f) "
                     "choose their type. Without it each output is named after its input: song.zolf.wav gives "
                     "song.176400.wav, or song.flac with --type flac");
    addRateOptions(*decodeCommand, decode.rate, decodeFactor, decodeRate);
    // Kept so that the dispatch at the end can ask whether the option was given.
    CLI::Option* bitsOption =
        decodeCommand
            ->add_option("--bits", decodeBits,
                         "Sample width of the output: 32 (default; FLAC: 24), 24 or 16. 24 keeps the top 24 bits of "
                         "the 32-bit output, truncated toward zero as the 32-bit output is; 16 is for 16-bit streams "
                         "only; 8-bit streams keep their own")
            ->check(CLI::IsMember({16, 24, 32}));
    decodeCommand->add_option("--type", decode.type,
                              "File type: flac, wav, w64, rf64 or aiff (default: from the extension of -o, else wav; "
                              "another extension is refused)");
    decodeCommand->add_flag("-q,--quiet", decode.quiet, "No progress bar and no summary");
    decodeCommand->add_flag("--keep-going", decode.keepGoing,
                            "Write silence for each super-frame that cannot be decoded, name it on stderr, keep the "
                            "output and exit 1");
    addThreadsOption(*decodeCommand, decode.threads);

    VerifyOptions verify;
    std::vector<std::string> verifyInputs;
    std::int64_t verifyFactor = 0;
    std::int64_t verifyRate = 0;
    CLI::App* verifyCommand = app.add_subcommand(
        "verify", "Decode a whole ZOLF stream without writing it and list every super-frame that fails");
    verifyCommand->add_option("FILE", verifyInputs, "ZOLF streams")->required();
    addRateOptions(*verifyCommand, verify.rate, verifyFactor, verifyRate);
    verifyCommand->add_flag("-q,--quiet", verify.quiet, "No progress bar");
    addThreadsOption(*verifyCommand, verify.threads);

    EncodeOptions encode;
    std::vector<std::string> encodeInputs;
    OutputNaming encodeNaming;
    // The command's own settings are declared elsewhere. The inputs and output naming are added
    // here because EncodeOptions holds one input and one output, which runEncodeFiles() fills in
    // for each file in turn.
    CLI::App* encodeCommand = addEncodeCommand(app, encode);
    encodeCommand->add_option("FILE", encodeInputs, "Audio files to code")->required();
    addOutputOptions(*encodeCommand, encodeNaming,
                     "ZOLF stream to write, with one FILE (replaced only once complete). Without it each output "
                     "is named after its input: song.flac gives song.zolf.wav");

    describeCommand(*info, version,
                    "  zolf info song.wav\n"
                    "  zolf info --json song.wav | jq .outputRates\n");
    describeCommand(*decodeCommand, version,
                    "  zolf decode song.wav -o song-hires.wav\n"
                    "  zolf decode song.wav -o song-88k.wav --rate 88200 --bits 16\n"
                    "  zolf decode song.wav -o song.flac                 (176.4 kHz 24-bit FLAC of a 44.1 kHz stream)\n"
                    "  zolf decode song.wav -o - | aplay                 (a WAVE stream on standard output)\n"
                    "  zolf decode *.zolf.wav --type flac --output-dir hires/   (hires/NAME.flac for each)\n"
                    "  zolf decode song.zolf.wav -f                      (song.176400.wav, replaced if it exists)\n");
    describeCommand(*verifyCommand, version,
                    "  zolf verify song.wav\n"
                    "  zolf verify --factor 1 song.wav\n");
    describeCommand(*encodeCommand, version,
                    "  zolf encode song.flac -o song.wav\n"
                    "  zolf encode master-176k.flac -o song.wav --base-rate 44100\n"
                    "  zolf encode *.flac                                (NAME.zolf.wav beside each)\n");

    // A first word that names no command is reported as that, not as an
    // argument the parser did not expect.
    if (argc > 1) {
        // `zolf decod a.wav` ends here with "unknown command 'decod'". A word that starts with a
        // dash, such as --version, goes on to the parser, as does an empty one.
        const std::string command = argv[1];
        const bool known = info->check_name(command) || decodeCommand->check_name(command) ||
                           verifyCommand->check_name(command) || encodeCommand->check_name(command);
        if (!known && !command.empty() && command[0] != '-') {
            std::cerr << "zolf: unknown command '" << command << "' (see zolf --help)\n";
            return exitBadUsage;
        }
    }

    // Without arguments the help goes to standard error and the status is bad usage; help asked
    // for with --help is a success.
    if (argc <= 1) {
        std::cerr << app.help();
        return exitBadUsage;
    }
    // Extras are collected rather than refused, so that an unknown option
    // is named even when a required argument is missing too.
    app.allow_extras();
    // Has to be set on each command as well: a command takes this setting from its parent when it
    // is created, and these four exist already.
    for (CLI::App* sub : {info, decodeCommand, verifyCommand, encodeCommand})
        sub->allow_extras();
    std::optional<std::string> parseFailure;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for --help and --version, with exit code 0; app.exit() prints their
        // text.
        if (error.get_exit_code() == 0)
            return app.exit(error);
        // Held back rather than printed, because an unknown option found below is reported in its
        // place.
        parseFailure = error.what();
    }
    // Grows into the prefix of the messages, such as "zolf decode", so that they point to the help
    // of the command in use.
    std::string command = "zolf";
    // Words left over before a command belong to the app, the others to the command; the app's
    // come first, and only the first of the whole list is reported. `zolf decode --bogus` gives
    // "zolf decode: unknown option --bogus (see zolf decode --help)", although FILE is missing
    // too.
    std::vector<std::string> unknown = app.remaining();
    for (const CLI::App* sub : app.get_subcommands()) {
        command += " " + sub->get_name();
        const std::vector<std::string> extra = sub->remaining();
        unknown.insert(unknown.end(), extra.begin(), extra.end());
    }
    if (!unknown.empty()) {
        // A lone "-" is called an argument, not an option, since it is the name for standard input
        // or output.
        const bool option = unknown.front().size() > 1 && unknown.front()[0] == '-';
        std::cerr << command << ": " << (option ? "unknown option " : "unexpected argument ") << unknown.front()
                  << " (see " << command << " --help)\n";
        return exitBadUsage;
    }
    if (parseFailure) {
        std::cerr << command << ": " << *parseFailure << " (see " << command << " --help)\n";
        return exitBadUsage;
    }
    // The parser accepts a line without a command, as zero is allowed above. It must be stopped
    // here, because the last return below runs verify without testing for it.
    if (app.get_subcommands().empty()) {
        std::cerr << "zolf: a command is required: info, decode, verify or encode (see zolf --help)\n";
        return exitBadUsage;
    }

    // At most one command can have been parsed, so the order of these tests does not matter.
    if (info->parsed())
        return runInfoFiles(pathsOf(infoFiles), json, std::cout);
    if (encodeCommand->parsed())
        return runEncodeFiles(pathsOf(encodeInputs), encodeNaming, encode, std::cout);
    if (decodeCommand->parsed()) {
        // Left unset without --bits, so that the default width can depend on the file type: 32
        // bits, or 24 for FLAC.
        if (bitsOption->count() > 0)
            decode.bits = decodeBits;
        return runDecodeFiles(pathsOf(decodeInputs), decodeNaming, decode, std::cout);
    }
    return runVerifyFiles(pathsOf(verifyInputs), verify, std::cout);
}

} // namespace

namespace zolfcli {

// The outermost layer of the program: whatever run() throws becomes a message on standard error
// and an exit status, and no exception gets past it.
int runCommandLine(int argc, char** argv)
{
    // Comes first, before a command can make a temporary copy of standard input or start an output
    // file.
    startSignalCleanup();
    try {
        // Takes the command's status and gives the final one. It is called inside the try block,
        // so that an exception from it is reported like one from a command.
        return finishStandardOutput(run(argc, argv));
    } catch (const CliError& error) {
        // Output already produced, such as the listing of a stream that cannot be decoded, is sent
        // ahead of the message about it.
        std::cout.flush();
        std::cerr << "zolf: " << error.what() << '\n';
        return error.exitStatus();
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would catch std::bad_alloc too, as
        // its base class.
        std::cerr << "zolf: out of memory\n";
        return exitBadInput;
    } catch (const std::exception& error) {
        std::cerr << "zolf: unexpected failure: " << error.what() << '\n';
        return exitBadInput;
    } catch (...) {
        std::cerr << "zolf: unexpected failure\n";
        return exitBadInput;
    }
}

} // namespace zolfcli
