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

// Codes an audio file (anything libsndfile reads: WAV, FLAC, AIFF, W64...,
// mono or stereo) into a ZOLF stream. The output appears only once
// complete. A summary goes to `out` unless quiet; a cut-short input and
// clipped samples are told on `warnings`, quiet or not. Returns the exit
// status.
int runEncode(const EncodeOptions& options, std::ostream& out, std::ostream& warnings = std::cerr);

} // namespace zolfcli
