#pragma once

// Standard input, output and error as the command line expects them on
// Windows: binary, so that "-o -" carries a WAVE file byte for byte, text
// ends its lines with "\n" alone as on every other system, and the UTF-8
// that std::cout and std::cerr are given reaches a console as the
// characters it spells (through WriteConsoleW), whatever the console's code
// page. Redirected to a file or a pipe, they carry the UTF-8 bytes as they
// are. Call first in wmain.
namespace zolfcli {

void setUpConsoleStreams();

} // namespace zolfcli
