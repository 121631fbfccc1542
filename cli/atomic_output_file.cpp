#include "cli/atomic_output_file.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <signal.h>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_error.h"

namespace zolfcli {

namespace {

// The temporary file a signal must remove; empty when there is none. A plain
// array, since the handler may use nothing but async-signal-safe calls.
char pendingPath[4096];
volatile std::sig_atomic_t havePending = 0;

extern "C" void removePendingAndDie(int signalNumber)
{
    if (havePending)
        ::unlink(pendingPath);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void installHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signalNumber, removePendingAndDie);
}

void setPending(const std::string& path)
{
    havePending = 0;
    if (path.size() >= sizeof pendingPath)
        return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    havePending = 1;
}

// The mode a newly created file gets from the user's umask.
mode_t creationMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string errorText() { return std::strerror(errno); }

} // namespace

AtomicOutputFile::AtomicOutputFile(const std::filesystem::path& target) : target(target)
{
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    const std::string pattern = (directory / ("." + target.filename().string() + ".XXXXXX.part")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    installHandlers();
    // The signals wait while the file is created and registered, so that no
    // signal can arrive between the two and leave the file behind.
    sigset_t cleanupSignals;
    sigset_t previous;
    sigemptyset(&cleanupSignals);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&cleanupSignals, signalNumber);
    pthread_sigmask(SIG_BLOCK, &cleanupSignals, &previous);
    fd = ::mkstemps(name.data(), 5);
    const int createError = errno;
    if (fd >= 0)
        setPending(name.data());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) {
        errno = createError;
        throw inputError(target.string() + ": cannot create the output file: " + errorText());
    }
    temporary = name.data();
    ::fchmod(fd, creationMode());
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (!committed)
        discard();
}

void AtomicOutputFile::discard()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    havePending = 0;
}

void AtomicOutputFile::commit()
{
    if (::close(fd) != 0) {
        const std::string reason = errorText();
        fd = -1;
        discard();
        throw inputError(target.string() + ": cannot write the output file: " + reason);
    }
    fd = -1;
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string reason = errorText();
        discard();
        throw inputError(target.string() + ": cannot put the output file in place: " + reason);
    }
    havePending = 0;
    committed = true;
}

} // namespace zolfcli
