/*
 * Holds one descriptor open for the life of the process and rewrites the file behind it for each
 * input, so that code which opens files by path can read bytes handed over in memory. The
 * constructor picks the kind of file and its path, write replaces the contents through the
 * descriptor, and a failure to create or fill the file goes to fail, which aborts.
 */
#include "fuzz/fuzz_input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zolffuzz {

InputFile::InputFile()
{
    descriptor = memfd_create("zolf-fuzz-input", MFD_CLOEXEC);
    if (descriptor >= 0 && std::filesystem::exists("/proc/self/fd")) {
        // The path leads to the memory file only inside this process and while the descriptor
        // stays open.
        filePath = "/proc/self/fd/" + std::to_string(descriptor);
        return;
    }
    if (descriptor >= 0)
        ::close(descriptor);
    filePath = std::filesystem::temp_directory_path() / ("zolf-fuzz-" + std::to_string(::getpid()) + ".wav");
    descriptor = ::open(filePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        fail("input file", "cannot create " + filePath.string());
    removeAtExit = true;
}

InputFile::~InputFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
    if (removeAtExit) {
        std::error_code ignored;
        std::filesystem::remove(filePath, ignored);
    }
}

void InputFile::write(const std::uint8_t* data, std::size_t size)
{
    if (::ftruncate(descriptor, 0) != 0)
        fail("input file", "cannot truncate " + filePath.string());
    std::size_t written = 0;
    while (written < size) {
        // The explicit offset is needed because ftruncate leaves the descriptor's own file
        // position where it was.
        const ssize_t n = ::pwrite(descriptor, data + written, size - written, static_cast<off_t>(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("input file", "cannot write " + filePath.string());
        written += static_cast<std::size_t>(n);
    }
}

InputFile& inputFile()
{
    static InputFile file;
    return file;
}

void fail(const char* target, const std::string& problem)
{
    std::fprintf(stderr, "\n==== %s: %s\n", target, problem.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace zolffuzz
