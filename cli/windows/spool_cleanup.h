#pragma once

// The spooled standard input's part in the console control handler.
namespace zolfcli {

// Removes the file that standard input was copied into, if there is one
// and nothing else has it open; safe to call from any thread, at any time.
void removeSpooledInput();

} // namespace zolfcli
