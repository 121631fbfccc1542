#pragma once

#include <filesystem>

#include <sndfile.h>

namespace zolfcli {

// sf_open on a file named by a path, whatever characters its name holds
// (through libsndfile's wide-character call on Windows).
SNDFILE* openSoundFile(const std::filesystem::path& file, int mode, SF_INFO* info);

} // namespace zolfcli
