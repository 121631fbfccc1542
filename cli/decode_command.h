#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "api_errors.h"
#include "stream_decoder.h"

namespace zolfcli {

struct DecodeOptions {
    std::filesystem::path input;
    std::filesystem::path output;
    RateRequest rate;
    std::optional<int> bits; // 16, 24 or 32
    std::string type;        // flac, wav, w64, rf64 or aiff; empty: from the output's extension
    bool quiet = false;
    bool keepGoing = false; // write silence for a super-frame that does not decode
    unsigned threads = 0; // decoding threads; 0: one per core
};

// Opens the decoder of options.input at the rate, width and thread count
// the options ask for; throws the command's error when it cannot.
OpenedStream openForDecoding(const DecodeOptions& options);

// Decodes every frame of `stream` into a sound file at the chosen rate.
// The output appears only when the whole stream decoded; a malformed
// super-frame is an input error naming it. With keepGoing, each such
// super-frame is named on stderr and written as silence instead, and the
// output is kept with exit status 1. A summary goes to `out` unless quiet.
// Returns the exit status.
int runDecode(OpenedStream& stream, const DecodeOptions& options, std::ostream& out);

} // namespace zolfcli
