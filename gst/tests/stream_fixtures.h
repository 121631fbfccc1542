#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/random_stream.h"

namespace zolfgsttest {

// A generated stream written to a file of the running test.
std::filesystem::path writeStream(const zolftest::RandomStreamOptions& options, const std::string& name);

// Whether the file is a ZOLF stream, and its stored sample width, as
// libzolf reads them.
struct ZolfFileKind {
    bool isZolf = false;
    int bitsPerSample = 0;
};
ZolfFileKind zolfFileKind(const std::filesystem::path& file);

// Everything the core's handle operations deliver for the file at `factor`
// and `outputBits`: what zolfdec must push.
zolftest::Bytes coreBytes(const std::filesystem::path& file, int factor, int outputBits);

// "filesrc location=FILE ! zolfdec PROPERTIES ! CAPS ! appsink name=out sync=false"
std::string decodePipeline(const std::filesystem::path& file, const std::string& properties = "",
                           const std::string& caps = "");

} // namespace zolfgsttest
