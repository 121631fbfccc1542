#include "atomic_output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_error.h"
#include "signal_cleanup.h"

namespace zolfcli {

namespace {

// The mode a newly created file gets from the user's umask.
mode_t creationMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string errorText() { return std::strerror(errno); }

// Where a symbolic link chain ends: the name whose file is replaced.
std::filesystem::path followLinks(std::filesystem::path place)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(place, error)))
            return place;
        const std::filesystem::path next = std::filesystem::read_symlink(place, error);
        if (error)
            return place;
        place = next.is_absolute() ? next : place.parent_path() / next;
    }
    throw inputError(place.string() + ": too many levels of symbolic links");
}

// A reader that goes away ends the writes with an error, not the process
// with a signal.
void endWritesOnPipeErrors() { std::signal(SIGPIPE, SIG_IGN); }

// Whether `descriptor` is the file standard output goes to, as with
// "-o /dev/stdout".
bool isStandardOutputDescriptor(int descriptor)
{
    struct stat opened {};
    struct stat standard {};
    return ::fstat(descriptor, &opened) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
           opened.st_dev == standard.st_dev && opened.st_ino == standard.st_ino;
}

bool isStreamKind(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }

} // namespace

AtomicOutputFile::AtomicOutputFile(const std::filesystem::path& target, Streams streams) : target(target)
{
    const bool streamsAllowed = streams == Streams::allowed;
    if (target.empty())
        throw inputError("the output name is empty; name a file to write");
    if (target == "-") {
        if (!streamsAllowed)
            throw inputError("-: standard output cannot take this output; name a file");
        fd = STDOUT_FILENO;
        stream = true;
        standardOutput = true;
        ownsDescriptor = false;
        endWritesOnPipeErrors();
        return;
    }
    // stat() follows the links, and a stream is opened by the name given,
    // which also serves the links of /proc/self/fd.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT)
            throw inputError(target.string() + ": cannot create the output file: " + errorText());
        openTemporary(followLinks(target), creationMode());
    } else if (S_ISREG(existing.st_mode)) {
        openTemporary(followLinks(target), existing.st_mode & 07777);
    } else if (S_ISDIR(existing.st_mode)) {
        throw inputError(target.string() + ": is a directory; name a file to write");
    } else if (isStreamKind(existing.st_mode) && streamsAllowed) {
        openStream(target);
    } else {
        throw inputError(target.string() + ": is not a regular file" +
                         (streamsAllowed ? ", FIFO or character device" : "") + "; name a file to write");
    }
}

void AtomicOutputFile::openStream(const std::filesystem::path& place)
{
    fd = ::open(place.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw inputError(target.string() + ": cannot open the output: " + errorText());
    stream = true;
    standardOutput = isStandardOutputDescriptor(fd);
    endWritesOnPipeErrors();
}

void AtomicOutputFile::openTemporary(const std::filesystem::path& replaced, std::uint32_t kept)
{
    const std::filesystem::path directory = replaced.has_parent_path() ? replaced.parent_path() : ".";
    const std::string pattern = (directory / ("." + replaced.filename().string() + ".XXXXXX.part")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    // Created and registered under the cleanup's lock: a signal removes the
    // file or comes before it exists.
    int createError = 0;
    const std::string created = createRegisteredTemporary([&] {
        fd = ::mkstemps(name.data(), 5);
        createError = errno;
        return fd >= 0 ? std::string(name.data()) : std::string();
    });
    if (created.empty()) {
        errno = createError;
        throw inputError(target.string() + ": cannot create the output file: " + errorText());
    }
    temporary = name.data();
    renameTarget = replaced;
    keptMode = kept;
    ::fchmod(fd, static_cast<mode_t>(keptMode));
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (!committed)
        discard();
}

void AtomicOutputFile::discard()
{
    if (fd >= 0 && ownsDescriptor)
        ::close(fd);
    fd = -1;
    if (!temporary.empty())
        releaseRegisteredTemporary([&] { ::unlink(temporary.c_str()); });
    temporary.clear();
}

void AtomicOutputFile::commit()
{
    if (stream) {
        closeStream();
        return;
    }
    if (::close(fd) != 0) {
        const std::string reason = errorText();
        fd = -1;
        discard();
        throw inputError(target.string() + ": cannot write the output file: " + reason);
    }
    fd = -1;
    bool renamed = false;
    std::string reason;
    // Under the cleanup's lock, so that a signal cannot remove the name
    // after the rename made it the output.
    releaseRegisteredTemporary([&] {
        renamed = ::rename(temporary.c_str(), renameTarget.c_str()) == 0;
        if (!renamed) {
            reason = errorText();
            ::unlink(temporary.c_str());
        }
    });
    temporary.clear();
    if (!renamed)
        throw inputError(target.string() + ": cannot put the output file in place: " + reason);
    committed = true;
}

void AtomicOutputFile::closeStream()
{
    const int closing = fd;
    fd = -1;
    committed = true;
    if (ownsDescriptor && ::close(closing) != 0)
        throw inputError(target.string() + ": cannot write the output: " + errorText());
}

} // namespace zolfcli
