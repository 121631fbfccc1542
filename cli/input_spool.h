#pragma once

#include <cstdint>
#include <filesystem>

namespace zolfcli {

// The most standard input may hold: what a 32-bit RIFF size can describe.
inline constexpr std::uint64_t standardInputLimit = 0xFFFFFFFFull;

// The name an input is read under. "-" is standard input: the decoder and
// the encoder's reader seek, so it is first copied into a temporary file.
// On POSIX systems that file is anonymous (created in $TMPDIR or /tmp and
// unlinked at once, so that nothing is left behind, not even after
// SIGKILL) and read through /proc/self/fd. On Windows, where a file that is
// open cannot lose its name, it is a file in the user's temporary folder,
// removed when the program ends, by Ctrl-C too; one that Ctrl-C could not
// remove, the decoder having it open, goes the next time standard input
// is copied an hour or more later. Any other name is returned
// as it is. Throws an input error when standard input is empty, larger
// than standardInputLimit, or cannot be copied.
std::filesystem::path readableInput(const std::filesystem::path& input);

// True for the name readableInput() gave standard input.
bool isSpooledStandardInput(const std::filesystem::path& file);

} // namespace zolfcli
