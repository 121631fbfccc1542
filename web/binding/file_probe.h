#pragma once

#include <string>

namespace zolfweb {

// The facts `zolf info --json` gives of the file at `path`, as one line of
// JSON text from libzolf, with `name` as its "file". Throws Refusal when
// the file cannot be read or is not a RIFF/WAVE file at all.
std::string fileFactsJson(const std::string& path, const std::string& name);

} // namespace zolfweb
