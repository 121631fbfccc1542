#include "terminal.h"

#include <windows.h>

#include <cstdio>

namespace zolfcli {

namespace {

HANDLE standardError() { return ::GetStdHandle(STD_ERROR_HANDLE); }

} // namespace

// A console, not merely a character device: the C runtime's isatty() also
// says yes for NUL.
bool stderrIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(standardError(), &mode) != 0;
}

int terminalWidth()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(standardError(), &info) != 0) {
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        if (width > 0)
            return width;
    }
    return 80;
}

// Blanks out the rest of the line with spaces rather than an escape
// sequence, which older consoles print as it is. One column is left free
// so that the console does not wrap.
void drawTerminalLine(const std::string& line)
{
    const std::size_t columns = static_cast<std::size_t>(terminalWidth() - 1);
    std::string text = "\r" + line;
    if (line.size() < columns)
        text.append(columns - line.size(), ' ');
    if (line.empty())
        text += '\r';
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace zolfcli
