#pragma once

#include <filesystem>
#include <ostream>

#include "api_errors.h"

namespace zolfcli {

struct VerifyOptions {
    std::filesystem::path input;
    RateRequest rate;
    bool quiet = false;
    unsigned threads = 0; // decoding threads; 0: one per core
};

// Decodes the whole stream without writing it, lists every super-frame that
// cannot be decoded and ends with a summary line on `out`. Returns 0 only
// for a stream that decodes cleanly.
int runVerify(const VerifyOptions& options, std::ostream& out);

} // namespace zolfcli
