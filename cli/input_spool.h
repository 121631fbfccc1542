#pragma once

#include <cstdint>
#include <filesystem>

namespace zolfcli {

// The most standard input may hold: what a 32-bit RIFF size can describe.
inline constexpr std::uint64_t standardInputLimit = 0xFFFFFFFFull;

// The name an input is read under. "-" is standard input: the decoder and
// the encoder's reader seek, so it is first copied into an anonymous
// temporary file (created in $TMPDIR or /tmp and unlinked at once, so that
// nothing is left behind, not even after SIGKILL) and read through
// /proc/self/fd. Any other name is returned as it is. Throws an input error
// when standard input is empty, larger than standardInputLimit, or cannot
// be copied.
std::filesystem::path readableInput(const std::filesystem::path& input);

// True for the name readableInput() gave standard input.
bool isSpooledStandardInput(const std::filesystem::path& file);

} // namespace zolfcli
