/*
 * Lets libzolf read an Audacious file through callbacks that cast the opaque `user` pointer back
 * to a VFSFile.
 */
#include "vfs_io.h"

#include <cstring>

namespace zolfaud {

namespace {

VFSFile& fileOf(void* user) { return *static_cast<VFSFile*>(user); }

int64_t readFile(void* user, void* buffer, int64_t bytes)
{
    // With an element size of 1, the count fread returns is in bytes.
    return fileOf(user).fread(buffer, 1, bytes);
}

int seekFile(void* user, int64_t offset)
{
    return fileOf(user).fseek(offset, VFS_SEEK_SET) == 0 ? 0 : -1;
}

int64_t fileSize(void* user) { return fileOf(user).fsize(); }

const zolf_io io = {readFile, seekFile, fileSize};

} // namespace

const zolf_io& vfsIo() { return io; }

bool beginsAsRiffWave(VFSFile& file)
{
    char header[12];
    // A file shorter than 12 bytes is refused here.
    if (file.fseek(0, VFS_SEEK_SET) != 0 || file.fread(header, 1, sizeof header) != sizeof header)
        return false;
    // Bytes 4 to 7 hold the RIFF size, which varies, so they are not compared.
    return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
}

} // namespace zolfaud
