// zolf's entry point on POSIX systems, whose arguments are the bytes of
// the file names as they are.
#include "command_line.h"

int main(int argc, char** argv) { return zolfcli::runCommandLine(argc, argv); }
