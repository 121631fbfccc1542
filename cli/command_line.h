#pragma once

// The zolf command line: the arguments as UTF-8 text, the program's name
// first. Returns the exit status; nothing escapes it.
namespace zolfcli {

int runCommandLine(int argc, char** argv);

} // namespace zolfcli
