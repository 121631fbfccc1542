// libsndfile declares its wide-character open only for a caller that asks
// for it, after windows.h.
#include <windows.h>
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <sndfile.h>

#include "sound_file_open.h"

namespace zolfcli {

SNDFILE* openSoundFile(const std::filesystem::path& file, int mode, SF_INFO* info)
{
    return sf_wchar_open(file.c_str(), mode, info);
}

} // namespace zolfcli
