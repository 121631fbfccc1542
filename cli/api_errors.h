#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli_error.h"
#include "stream_facts.h"
#include "zolf/zolf.h"

// libzolf's refusals as the command's errors: in its words, naming its
// own options where libzolf names a setting. Each reads zolf_last_error()
// and zolf_last_error_complaint(), so it is called right after the call
// that failed.
namespace zolfcli {

// What the command line asked for; at most one of the two is set.
struct RateRequest {
    std::optional<std::int64_t> factor;
    std::optional<std::int64_t> rate;
};

// Why no decoder of `stream` could be opened with `request` and --bits
// `requestedBits`: a usage error for a factor, rate or width the stream
// cannot take, else an input error, each naming the file.
CliError decoderRefusal(zolf_status status, const StreamFacts& stream, const RateRequest& request,
                        std::optional<int> requestedBits);

// The encoder's settings as the command line chose them; 0 for what was
// left to the default.
struct EncodeSettings {
    unsigned framesPerSuperFrame = 0; // --frames
    unsigned samplesPerFrame = 0;     // --samples
    unsigned domainPositionDivisor = 0; // --divisor
    int quality = ZOLF_MAX_QUALITY;   // --quality
    bool lossless = false;            // --lossless
    unsigned baseRate = 0;            // --base-rate
    unsigned threads = 0;             // --threads
};

// Why the encoder refused to code `inputName`: a usage error naming the
// option behind a refused setting, else an input error naming the input.
CliError encoderRefusal(zolf_status status, const EncodeSettings& settings, const std::string& inputName);

} // namespace zolfcli
