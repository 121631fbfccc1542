#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zolfhost {

// The host's record of every call between the host, the plugins and the
// output, one line each:  <time> <who> <call> [<arg>...] [-> <result>] [*<n>]
// The time is in milliseconds of simulated playback since the current
// file's Play; a run of n identical lines is kept once, with *n.
// Safe to use from any thread.
class CallLog {
public:
    CallLog();

    // Restarts the clock: simulated time runs `speed` times real time.
    void restartClock(double speed);
    double simulatedMs() const;
    double realMs() const; // since the clock's restart
    double steadyMs() const; // since the log was made

    void add(const char* who, const char* format, ...) __attribute__((format(gnu_printf, 3, 4)));

    // Everything so far, as text.
    std::string text() const;

private:
    struct Entry {
        double timeMs;
        std::string line;
        std::uint64_t repeat;
    };

    std::int64_t ticks() const;

    mutable std::mutex mutex;
    std::vector<Entry> entries;
    std::int64_t frequency = 1;
    std::int64_t firstTicks = 0;
    std::atomic<std::int64_t> startTicks{0};
    std::atomic<double> speed{1.0};
};

// Quotes a text for a log line; a line feed shows as \n.
std::string quoted(const std::string& text);
std::string utf8(const wchar_t* text);

} // namespace zolfhost
