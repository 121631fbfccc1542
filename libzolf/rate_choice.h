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
};

// At most one of `factor` and `rate` is given; neither asks for the
// default factor.
RateChoice chooseRate(std::uint32_t baseRate, std::optional<std::int64_t> factor, std::optional<std::int64_t> rate);

} // namespace zolfapi
