/*
 * Measures and draws on standard error, leaving standard output alone.
 */
#include "terminal.h"

#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace zolfcli {

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int terminalWidth()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void drawTerminalLine(const std::string& line)
{
    // The escape sequence erases what a longer earlier line left over; an empty text clears the
    // line.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

} // namespace zolfcli
