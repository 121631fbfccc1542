#pragma once

#include <filesystem>
#include <string>

namespace zolfweb {

// The facts `zolf info --json` gives of a file, as JSON text, with `name`
// as its "file". Throws Refusal when the file cannot be opened or is not a
// RIFF/WAVE file at all.
std::string streamFactsJson(const std::filesystem::path& file, const std::string& name);

} // namespace zolfweb
