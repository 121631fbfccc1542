#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli_error.h"

namespace zolfcli {

int finishStandardOutput(int status)
{
    errno = 0;
    std::cout.flush();
    std::fflush(stdout);
    const bool streamFailed = !std::cout || std::ferror(stdout) != 0;
    const int writeError = errno;
    // fclose, not only fflush: some file systems report a failed write at
    // the close. A standard output the caller closed (>&-) is no failure
    // when nothing was written to it.
    const bool closeFailed = std::fclose(stdout) != 0 && errno != EBADF;
    if (!streamFailed && !closeFailed)
        return status;
    const int error = streamFailed && writeError != 0 ? writeError : errno;
    std::cerr << "zolf: standard output: write error" << (error != 0 ? std::string(": ") + std::strerror(error) : "")
              << '\n';
    return status == exitSuccess ? exitBadInput : status;
}

} // namespace zolfcli
