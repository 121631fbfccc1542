/*
 * Runs one command over the list of inputs. Each function hands runEach() a callable for a single
 * input, which makes the name readable, fills in the options for that file and calls the
 * single-file command. Options are taken by value, so successive inputs reuse one private copy.
 * Checks that concern the whole command line come before the loop.
 */
#include "many_files.h"

#include <sstream>

#include "cli_error.h"
#include "info_command.h"
#include "input_spool.h"
#include "stream_facts.h"

namespace zolfcli {

int runInfoFiles(const Inputs& inputs, bool json, std::ostream& out)
{
    // A single input gives a bare object even with `json`; only several make an array.
    if (!json || inputs.size() == 1)
        return runEach(inputs, "described", true, out,
                       [&](const std::filesystem::path& input) { return runInfo(readableInput(input), json, out); });
    // Each object is written whole or not at all, so that the array stays JSON.
    out << "[";
    bool first = true;
    const int status = runEach(inputs, "described", true, out, [&](const std::filesystem::path& input) {
        std::ostringstream object;
        int result = exitSuccess;
        try {
            result = runInfo(readableInput(input), true, object);
        } catch (...) {
            // runInfo() describes an undecodable ZOLF stream before it throws, so its object still
            // joins the array. An empty buffer means that nothing was described. The exception
            // goes on to runEach() either way.
            if (!object.str().empty()) {
                out << (first ? "\n" : ",\n") << object.str();
                first = false;
            }
            throw;
        }
        out << (first ? "\n" : ",\n") << object.str();
        first = false;
        return result;
    });
    out << "]\n";
    return status;
}

int runDecodeFiles(const Inputs& inputs, const OutputNaming& naming, DecodeOptions options, std::ostream& out)
{
    checkOutputNaming(naming, inputs.size());
    return runEach(inputs, "decoded", options.quiet, out, [&](const std::filesystem::path& name) {
        options.input = readableInput(name);
        if (naming.output) {
            options.output = *naming.output;
            checkOutputPlace(options.output, naming, inputs);
            OpenedStream stream = openForDecoding(options);
            return runDecode(stream, options, out);
        }
        // A derived name carries the rate the stream decodes at.
        OpenedStream stream = openForDecoding(options);
        // Hence the stream is opened first: at 176400 Hz song.zolf.wav becomes song.176400.wav.
        options.output = decodeOutputFor(options.input, naming, chooseFileType(options.type, ""),
                                         static_cast<std::uint32_t>(stream.info.output_rate));
        checkOutputPlace(options.output, naming, inputs);
        return runDecode(stream, options, out);
    });
}

int runVerifyFiles(const Inputs& inputs, VerifyOptions options, std::ostream& out)
{
    return runEach(inputs, "verified", false, out, [&](const std::filesystem::path& name) {
        options.input = readableInput(name);
        return runVerify(options, out);
    });
}

int runEncodeFiles(const Inputs& inputs, const OutputNaming& naming, EncodeOptions options, std::ostream& out)
{
    // First of all, so that a build without the encoder stops before standard input is copied.
    requireEncoder();
    checkOutputNaming(naming, inputs.size());
    return runEach(inputs, "encoded", options.quiet, out, [&](const std::filesystem::path& name) {
        options.input = readableInput(name);
        options.output = encodeOutputFor(options.input, naming);
        checkOutputPlace(options.output, naming, inputs);
        return runEncode(options, out);
    });
}

} // namespace zolfcli
