#pragma once

#include <filesystem>
#include <ostream>

namespace zolfcli {

// Describes a file as an aligned listing or one JSON object on `out`.
// Returns the exit status: 0 for a ZOLF stream the decoder can open and for
// a WAVE file without the ZOLF extension; throws an input error for a ZOLF
// stream whose geometry cannot be decoded (after the description is
// written) and for a file that is not RIFF/WAVE or cannot be read.
int runInfo(const std::filesystem::path& file, bool json, std::ostream& out);

} // namespace zolfcli
