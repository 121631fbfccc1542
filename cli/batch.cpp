/*
 * Works out where each input's output goes, refuses places that would clash, and runs a command
 * over a list of inputs. checkOutputNaming() leaves at most one of the output name and the folder
 * set; after that a given name is used as it is, and otherwise one is built from the input's stem.
 * checkOutputPlace() judges the finished path against all the inputs. runEach() turns each
 * CliError into a message and a status, so one bad file does not stop the rest.
 */
#include "batch.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <system_error>

#include "cli_error.h"
#include "file_names.h"
#include "input_spool.h"

namespace zolfcli {

namespace {

// The extension a derived name gets for each type.
const char* extensionOf(WaveContainer type)
{
    switch (type) {
    case WaveContainer::flac: return "flac";
    case WaveContainer::w64: return "w64";
    case WaveContainer::rf64: return "rf64";
    case WaveContainer::aiff: return "aiff";
    default: return "wav";
    }
}

std::filesystem::path placed(const std::filesystem::path& input, const OutputNaming& naming,
                             const std::string& name)
{
    if (naming.directory)
        return *naming.directory / pathFromUtf8(name);
    // For a bare name such as "song.wav" the parent is empty, and the result stays relative to the
    // current folder.
    return input.parent_path() / pathFromUtf8(name);
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The size test must come first, since the backward comparison would otherwise run past the
    // start of a shorter text. Case is ignored, so ".ZOLF" matches as well.
    return text.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), text.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

void checkOutputNaming(const OutputNaming& naming, std::size_t inputs)
{
    if (naming.output && inputs > 1)
        throw usageError("-o names one output; with several inputs the names are derived (--output-dir puts "
                         "them in a folder)");
    if (naming.output && naming.directory)
        throw usageError("-o and --output-dir exclude each other");
    if (naming.directory) {
        std::error_code error;
        // With an error code, a missing folder gives false instead of an exception; it is refused,
        // not created.
        if (!std::filesystem::is_directory(*naming.directory, error))
            throw usageError("--output-dir " + utf8Name(*naming.directory) + ": is not a folder");
    }
}

std::string stemOf(const std::filesystem::path& input)
{
    std::string name = utf8Name(input.filename());
    const std::size_t dot = name.rfind('.');
    // A leading dot is part of the name, so ".wav" stays whole.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    // "song.zolf.wav" has become "song.zolf" and now becomes "song". The size test keeps a bare
    // ".zolf" from turning into an empty stem.
    if (endsWith(name, ".zolf") && name.size() > 5)
        name.resize(name.size() - 5);
    return name;
}

std::filesystem::path encodeOutputFor(const std::filesystem::path& input, const OutputNaming& naming)
{
    if (naming.output)
        return *naming.output;
    if (isSpooledStandardInput(input))
        throw usageError("standard input has no name to derive the output's from; name it with -o");
    return placed(input, naming, stemOf(input) + ".zolf.wav");
}

std::filesystem::path decodeOutputFor(const std::filesystem::path& input, const OutputNaming& naming,
                                      WaveContainer type, std::uint32_t rate)
{
    if (naming.output)
        return *naming.output;
    if (isSpooledStandardInput(input))
        throw usageError("standard input has no name to derive the output's from; name it with -o");
    const std::string stem = stemOf(input);
    if (type == WaveContainer::flac)
        return placed(input, naming, stem + ".flac");
    // The rate keeps decodes of one input at different rates apart: "song.zolf.wav" as W64 at
    // 96000 becomes "song.96000.w64".
    return placed(input, naming, stem + "." + std::to_string(rate) + "." + extensionOf(type));
}

void checkOutputPlace(const std::filesystem::path& output, const OutputNaming& naming,
                      const std::vector<std::filesystem::path>& inputs)
{
    if (output == "-")
        return;
    std::error_code statusError;
    // Only an existing regular file, reached through links too, can be overwritten by mistake; a
    // new name or a device passes.
    if (!std::filesystem::is_regular_file(std::filesystem::status(output, statusError)))
        return;
    // This comes before the test of force, so -f cannot replace an input. The files themselves are
    // compared, not their spelling, which catches links and other paths to the same file.
    for (const std::filesystem::path& input : inputs) {
        std::error_code error;
        if (std::filesystem::equivalent(input, output, error))
            throw usageError(utf8Name(output) + ": is the input file; write the output under another name");
    }
    if (!naming.force)
        throw inputError(utf8Name(output) + ": exists; -f (--force) replaces it");
}

int runEach(const std::vector<std::filesystem::path>& inputs, const std::string& verb, bool quiet,
            std::ostream& out, const std::function<int(const std::filesystem::path&)>& one)
{
    int worst = exitSuccess;
    std::size_t failed = 0;
    for (const std::filesystem::path& input : inputs) {
        int status = exitSuccess;
        try {
            status = one(input);
        } catch (const CliError& error) {
            // Flushing first keeps earlier output ahead of the message when both go to one
            // terminal.
            out.flush();
            std::cerr << "zolf: " << error.what() << '\n';
            status = error.exitStatus();
        }
        if (status != exitSuccess)
            ++failed;
        // The highest status wins, so the exit codes must rise with severity.
        worst = std::max(worst, status);
    }
    if (inputs.size() > 1 && !quiet)
        out << verb << " " << inputs.size() << " files: " << inputs.size() - failed << " ok, " << failed
            << " failed\n";
    return worst;
}

} // namespace zolfcli
