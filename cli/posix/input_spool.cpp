/*
 * Turns the input name "-" into a file that can be opened by name. The first request copies
 * standard input into an unlinked temporary file, and later ones get the same name back. That name
 * is shared by the whole process without a lock, and is set only once a copy has succeeded.
 */
#include "input_spool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli_error.h"

namespace zolfcli {

namespace {

std::filesystem::path spooledName; // empty until standard input is spooled

std::string errorText() { return std::strerror(errno); }

// An unnamed regular file: made with mkstemp and unlinked straight away.
int createAnonymousFile()
{
    const char* directory = std::getenv("TMPDIR");
    const std::string base = (directory && *directory) ? directory : "/tmp";
    std::string pattern = base + "/zolf-stdin.XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw inputError("standard input: cannot create a temporary file in " + base + ": " + errorText());
    ::unlink(name.data());
    return fd;
}

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw inputError("standard input: cannot copy it to a temporary file: " + errorText());
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::uint64_t copyStandardInput(int fd)
{
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw inputError("standard input: cannot be read: " + errorText());
        if (got == 0)
            return total;
        total += static_cast<std::uint64_t>(got);
        // Checked before the chunk is written, so the temporary file does not grow past the limit;
        // input of exactly the limit passes.
        if (total > standardInputLimit)
            throw inputError("standard input: more than " + std::to_string(standardInputLimit) +
                             " bytes; save it to a file first");
        writeAll(fd, buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

std::filesystem::path readableInput(const std::filesystem::path& input)
{
    if (input != "-")
        return input;
    if (!spooledName.empty())
        return spooledName;
    const int fd = createAnonymousFile();
    // Closing the descriptor on failure also frees the disk space, since the file has no name
    // left.
    try {
        if (copyStandardInput(fd) == 0)
            throw inputError("standard input: is empty");
    } catch (...) {
        ::close(fd);
        throw;
    }
    // The descriptor stays open for the life of the process: it is the file.
    spooledName = "/proc/self/fd/" + std::to_string(fd);
    // On Linux, opening this name starts at offset 0, although the copy left the descriptor's own
    // offset at the end.
    return spooledName;
}

bool isSpooledStandardInput(const std::filesystem::path& file)
{
    // Without the first test, an empty path would match before anything is spooled.
    return !spooledName.empty() && file == spooledName;
}

} // namespace zolfcli
