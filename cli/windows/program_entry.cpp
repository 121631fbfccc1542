// zolf's entry point on Windows: the arguments arrive as UTF-16 and go on
// as UTF-8, the text the command line, libzolf and the file names work in.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "windows/console_output.h"
#include "windows/windows_text.h"

// Neither cmd.exe nor PowerShell expands "*.wav": the C runtime does, for
// the arguments not in quotes, as it gathers them for wmain (MinGW-w64's
// runtime asks it to when the program defines this).
extern "C" {
int _dowildcard = -1;
}

int wmain(int argc, wchar_t** argv)
{
    zolfcli::setUpConsoleStreams();
    std::vector<std::string> arguments;
    std::vector<char*> pointers;
    try {
        for (int i = 0; i < argc; ++i) {
            try {
                arguments.push_back(zolfcli::utf8FromWide(argv[i]));
            } catch (const std::range_error&) {
                std::fprintf(stderr, "zolf: argument %d is not valid Unicode text\n", i);
                return 2;
            }
        }
        for (std::string& argument : arguments)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
    } catch (const std::exception&) {
        std::fputs("zolf: out of memory\n", stderr);
        return 1;
    }
    return zolfcli::runCommandLine(argc, pointers.data());
}
