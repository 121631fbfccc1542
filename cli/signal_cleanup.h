#pragma once

#include <string>

// Removing the temporary output when a signal ends the process.
//
// Every asynchronous signal whose default action ends the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time ones ...) is
// blocked in every thread and taken by one thread of its own with sigwait:
// it removes the registered file, under the same lock that creating and
// registering the file take, and then ends the process with the signal's
// own default action. So no signal, at any moment, leaves a temporary file
// behind, and no signal handler runs code that is not async-signal-safe.
// Signals the caller set to be ignored (nohup, `&` in a script) stay
// ignored.
//
// On Windows a console control handler does the same for Ctrl-C,
// Ctrl-Break and the console closing: Windows runs it on a thread of its
// own, it removes the registered file under the lock, and the process
// ends as those events end it. posix/ and windows/ each implement this.
// The registered path is UTF-8 text.
namespace zolfcli {

// Blocks the signals and starts the thread; call first in main, before any
// other thread exists, so that every thread inherits the mask. Without it
// the registry below still works but no signal is taken.
void startSignalCleanup();

// Runs `create`, which returns the path of the file it made or an empty
// string, and registers that path as the one to remove, with no signal
// taken in between.
template <typename Create>
std::string createRegisteredTemporary(const Create& create);

// Forgets the registered file (it was removed, or renamed into place);
// taken under the same lock, so that a signal removes it either before the
// rename or not at all.
template <typename Release>
void releaseRegisteredTemporary(const Release& release);

namespace detail {
void lockRegistry();
void unlockRegistry();
void setRegistered(const std::string& path);
} // namespace detail

template <typename Create>
std::string createRegisteredTemporary(const Create& create)
{
    detail::lockRegistry();
    std::string path;
    try {
        path = create();
    } catch (...) {
        detail::unlockRegistry();
        throw;
    }
    detail::setRegistered(path);
    detail::unlockRegistry();
    return path;
}

template <typename Release>
void releaseRegisteredTemporary(const Release& release)
{
    detail::lockRegistry();
    try {
        release();
    } catch (...) {
        detail::setRegistered({});
        detail::unlockRegistry();
        throw;
    }
    detail::setRegistered({});
    detail::unlockRegistry();
}

} // namespace zolfcli
