#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zolf/zolf.h"

namespace zolfapi {

// The factor a request renders a stream at, by the core's rule
// (zolf::chooseFactor), or the status and the one line, in the API's
// terms, that refuse it.
struct RateChoice {
    std::uint32_t factor = 0;
    zolf_status status = ZOLF_OK;
    std::string message;
    // When the factor or rate asked for is refused, the end of `message`
    // after it: what is wrong with it.
    std::string complaint;

    // Records the refusal for zolf_last_error, with `context` ("song.wav: ")
    // before the message, and returns its status.
    zolf_status fail(const std::string& context = {}) const;
};

// At most one of `factor` and `rate` is given; neither asks for the
// default factor.
RateChoice chooseRate(std::uint32_t baseRate, std::optional<std::int64_t> factor, std::optional<std::int64_t> rate);

} // namespace zolfapi
