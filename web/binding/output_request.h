#pragma once

#include <string>

#include "zolf/zolf.h"

namespace zolfweb {

// What the script asked for, as the JavaScript numbers it passed: NaN for
// what it left out, which the stream then chooses (the highest factor up
// to the default rate, the default output width).
struct OutputRequest {
    double factor;
    double rate;
    double bits;
};

// The options that decode the file at `path` as asked, on the calling
// thread alone. libzolf judges every factor, rate and width its options
// can hold; a number they cannot hold is refused here, once the file is
// known to be a ZOLF stream (which libzolf checks first). Throws Refusal,
// with `name` before the reason.
zolf_decode_options decodeOptionsFor(const std::string& path, const std::string& name, const OutputRequest& request);

} // namespace zolfweb
