#pragma once

#include <libaudcore/vfs.h>

#include "zolf/zolf.h"

namespace zolfaud {

// libzolf's reads over an Audacious file: `user` is the VFSFile. The
// decoder calls them one at a time, so one file serves it.
const zolf_io& vfsIo();

// Whether the file begins with RIFF ... WAVE: the few bytes that rule out
// most files before anything past the start of the file is read.
bool beginsAsRiffWave(VFSFile& file);

} // namespace zolfaud
