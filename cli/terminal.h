#pragma once

#include <string>

// The terminal a progress line is drawn on: standard error, when it is one.
namespace zolfcli {

// Whether stderr is a terminal (a console on Windows), where a progress
// line belongs.
bool stderrIsTerminal();

// Its width in columns; 80 when it does not tell.
int terminalWidth();

// Draws `line` over the current line of stderr; "" clears it.
void drawTerminalLine(const std::string& line);

} // namespace zolfcli
