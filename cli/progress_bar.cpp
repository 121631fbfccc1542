/*
 * Draws and clears one progress line on stderr. update() drops calls that come too early or too
 * soon after the last drawing, and otherwise sends the text from progressLine() to the terminal.
 * `shown` records that a line is on screen, so finish(), which the destructor also runs, erases
 * nothing when nothing was drawn.
 */
#include "progress_bar.h"

#include <algorithm>

#include "terminal.h"

namespace zolfcli {

namespace {

constexpr auto quietStart = std::chrono::milliseconds(500);
constexpr auto redrawInterval = std::chrono::milliseconds(100);

std::string clockText(double seconds)
{
    // Rounded before it is split, so 59.6 seconds gives 1:00 and not 0:60.
    const auto total = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

} // namespace

std::string progressLine(double fraction, double elapsedSeconds, double audioSeconds, int width)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    char numbers[96];
    // Both values divide by one of these. With a quarter of 120 seconds of audio done in 10
    // seconds, the speed is 3.0x and 30 seconds are left.
    if (fraction > 0.0 && elapsedSeconds > 0.0) {
        const double speed = fraction * audioSeconds / elapsedSeconds;
        const double left = elapsedSeconds * (1.0 - fraction) / fraction;
        std::snprintf(numbers, sizeof numbers, " %3d%%  %.1fx realtime  ETA %s", static_cast<int>(fraction * 100.0),
                      speed, clockText(left).c_str());
    } else {
        std::snprintf(numbers, sizeof numbers, " %3d%%", static_cast<int>(fraction * 100.0));
    }
    const std::string tail = numbers;
    // The 3 covers the two brackets and one column left free, which keeps the cursor from
    // wrapping: at width 60, a 30-character tail leaves 27 cells and a 59-column line.
    const int barWidth = std::min(40, width - 3 - static_cast<int>(tail.size()));
    if (barWidth < 5)
        return tail.substr(0, static_cast<std::size_t>(std::max(width - 1, 0)));
    const int filled = static_cast<int>(fraction * barWidth);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barWidth - filled), '.') + "]" + tail;
}

ProgressBar::ProgressBar(bool enabled, double audioSeconds)
    : enabled(enabled), audioSeconds(audioSeconds), start(Clock::now()), lastDrawn(start)
{
}

ProgressBar::~ProgressBar() { finish(); }

bool ProgressBar::stderrIsTerminal() { return zolfcli::stderrIsTerminal(); }

void ProgressBar::update(double fraction)
{
    if (!enabled)
        return;
    const Clock::time_point now = Clock::now();
    if (now - start < quietStart || (shown && now - lastDrawn < redrawInterval))
        return;
    lastDrawn = now;
    shown = true;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    drawTerminalLine(progressLine(fraction, elapsed, audioSeconds, terminalWidth()));
}

void ProgressBar::finish()
{
    if (shown)
        drawTerminalLine("");
    std::fflush(stderr);
    shown = false;
}

} // namespace zolfcli
