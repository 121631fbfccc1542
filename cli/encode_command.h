#pragma once

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "api_errors.h"

namespace CLI {
class App;
}

namespace zolfcli {

struct EncodeOptions {
    std::filesystem::path input;
    std::filesystem::path output;
    EncodeSettings settings;
    std::vector<std::string> tags; // NAME=VALUE, added to or replacing the input's
    bool noTags = false;           // the input's own tags are dropped
    bool quiet = false;
};

// Declares `encode` and its options on `app`; `options` is filled when the
// command line is parsed.
CLI::App* addEncodeCommand(CLI::App& app, EncodeOptions& options);

// Whether this build's libzolf has the encoder (zolf_features): a build for
// a target without libsoxr, such as Windows, decodes only.
bool encoderBuilt();

// Throws the usage error that `zolf encode` ends with on a build without
// the encoder, before any input is read or output made.
void requireEncoder();

// Codes an audio file (anything libsndfile reads: WAV, FLAC, AIFF, W64...,
// mono or stereo) into a ZOLF stream. The output appears only once
// complete. A summary goes to `out` unless quiet; a cut-short input and
// clipped samples are told on `warnings`, quiet or not. Returns the exit
// status.
int runEncode(const EncodeOptions& options, std::ostream& out, std::ostream& warnings = std::cerr);

} // namespace zolfcli
