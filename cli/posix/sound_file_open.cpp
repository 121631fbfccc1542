/*
 * Passes the path's own bytes to sf_open, with no conversion.
 */
#include "sound_file_open.h"

namespace zolfcli {

SNDFILE* openSoundFile(const std::filesystem::path& file, int mode, SF_INFO* info)
{
    return sf_open(file.c_str(), mode, info);
}

} // namespace zolfcli
