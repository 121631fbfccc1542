#include "signal_cleanup.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace zolfcli {

namespace {

std::mutex registryMutex;
std::string registered; // empty: no file to remove

// The asynchronous signals whose default action ends the process. The
// synchronous ones (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) come
// from a fault in the thread itself and cannot be waited for.
sigset_t terminatingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                  SIGABRT, SIGPOLL})
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        sigaddset(&set, s);
    // A signal the caller ignores is not ours to take.
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction current {};
        if (sigismember(&set, s) == 1 && (sigaction(s, nullptr, &current) != 0 || current.sa_handler == SIG_IGN))
            sigdelset(&set, s);
    }
    return set;
}

[[noreturn]] void removeAndDie(int signalNumber)
{
    registryMutex.lock(); // held until the process ends: no file is created after this
    if (!registered.empty())
        ::unlink(registered.c_str());
    std::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    // The signal is still blocked in the other threads; raised here it ends
    // the process with its default action.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    // A default action that does not end the process cannot be in the set.
    ::_exit(128 + signalNumber);
}

} // namespace

void startSignalCleanup()
{
    static const sigset_t waited = terminatingSignals();
    pthread_sigmask(SIG_BLOCK, &waited, nullptr);
    std::thread([] {
        for (;;) {
            int signalNumber = 0;
            if (sigwait(&waited, &signalNumber) == 0)
                removeAndDie(signalNumber);
        }
    }).detach();
}

namespace detail {

void lockRegistry() { registryMutex.lock(); }
void unlockRegistry() { registryMutex.unlock(); }
void setRegistered(const std::string& path) { registered = path; }

} // namespace detail

} // namespace zolfcli
