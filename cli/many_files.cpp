#include "cli/many_files.h"

#include <sstream>

#include "cli/cli_error.h"
#include "cli/info_command.h"
#include "cli/input_spool.h"
#include "cli/rate_choice.h"
#include "cli/stream_facts.h"

namespace zolfcli {

namespace {

// The rate a decode of `input` writes at, for the derived name.
std::uint32_t decodedRate(const std::filesystem::path& input, const RateRequest& rate)
{
    const StreamFacts facts = inspectZolfStream(input);
    return withFileName(input, [&] { return chooseFactor(facts.header.sampleRate, rate); }) *
           facts.header.sampleRate;
}

} // namespace

int runInfoFiles(const Inputs& inputs, bool json, std::ostream& out)
{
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
        options.output = naming.output
                             ? *naming.output
                             : decodeOutputFor(options.input, naming, chooseFileType(options.type, ""),
                                               decodedRate(options.input, options.rate));
        checkOutputPlace(options.output, naming, inputs);
        return runDecode(options, out);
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
    checkOutputNaming(naming, inputs.size());
    return runEach(inputs, "encoded", options.quiet, out, [&](const std::filesystem::path& name) {
        options.input = readableInput(name);
        options.output = encodeOutputFor(options.input, naming);
        checkOutputPlace(options.output, naming, inputs);
        return runEncode(options, out);
    });
}

} // namespace zolfcli
