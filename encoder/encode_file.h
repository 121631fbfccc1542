#pragma once

#include <filesystem>

#include "encoder/encoder.h"

namespace ZOLFencoding {

// Reads `input` and writes the stream to `output`, through a temporary file
// beside it that is renamed onto it only once complete: on any failure no
// output file is left behind.
EncodeSummary encodeFile(const std::filesystem::path& input, const std::filesystem::path& output,
                         const EncodeSettings& settings, const ProgressCallback& progress = {});

} // namespace ZOLFencoding
