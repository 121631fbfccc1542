#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writing whole buffers to an open file descriptor, going on after partial
// writes and interruptions.
namespace zolfcli {

// Writes all `size` bytes at the descriptor's position. Returns "" once
// they are written, else why not: the system's reason, or `noProgress`
// for a write that took nothing.
std::string writeAll(int descriptor, const void* data, std::size_t size, const char* noProgress);

// The same at byte `offset` of the file, whatever the descriptor's
// position (which Windows moves, and POSIX systems leave alone).
std::string writeAllAt(int descriptor, const void* data, std::size_t size, std::uint64_t offset,
                       const char* noProgress);

} // namespace zolfcli
