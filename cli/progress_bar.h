#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace zolfcli {

// One line on a terminal's stderr: bar, percent, speed against real time and
// time left. Stays silent when disabled, and until the work has taken long
// enough to be worth watching.
class ProgressBar {
public:
    // `audioSeconds`: the length of what is being decoded.
    ProgressBar(bool enabled, double audioSeconds);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // `fraction` of the work done, 0 to 1.
    void update(double fraction);
    // Clears the line.
    void finish();

    // Whether stderr is a terminal, where a bar belongs.
    static bool stderrIsTerminal();

private:
    using Clock = std::chrono::steady_clock;

    bool enabled;
    bool shown = false;
    double audioSeconds;
    Clock::time_point start;
    Clock::time_point lastDrawn;
};

// The text of the line, `width` columns wide at most.
std::string progressLine(double fraction, double elapsedSeconds, double audioSeconds, int width);

} // namespace zolfcli
