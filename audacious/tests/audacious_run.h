#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/zolf_file_builder.h"
#include "zolf/zolf.h"

namespace zolfaudtest {

// One run of the tests' player (zolf-audacious-host) with a fresh
// configuration of its own, as audacious/tests/prepare-config.sh writes it
// with `settings` (SECTION.NAME=VALUE) added. Killed after a minute.
struct HostRun {
    int status = -1;     // the exit status; 124 when it was killed
    std::string out;     // what it printed
    std::string log;     // Audacious's log (standard error)
    std::filesystem::path outputDir; // where filewriter wrote
};
HostRun runHost(const std::vector<std::string>& arguments, const std::vector<std::string>& settings = {});

// "name=value" lines of `tags` into a lookup; "" for a field not printed.
std::string field(const std::string& tagsOutput, const std::string& name);

// A WAVE file as filewriter writes it.
struct Wave {
    int formatTag = 0; // 1 integer PCM, 3 floating point
    int channels = 0;
    int rate = 0;
    int bits = 0;
    zolftest::Bytes data;
};
Wave readWave(const std::filesystem::path& file);

// The one file filewriter wrote for a run; empty when none.
std::filesystem::path playedFile(const HostRun& run);

// How the samples are read from libzolf: as the plugin hands them to
// Audacious for each of its sample formats.
enum class Read { Float, S32, Pcm };

// Everything libzolf delivers for `file` with `options`, from output frame
// `from`, as `read` gives it; a super-frame that cannot be decoded counts
// as silence of its length. Empty when no decoder can be opened.
zolftest::Bytes libzolfOutput(const std::filesystem::path& file, const zolf_decode_options& options, Read read,
                              int64_t from = 0);

// The decoder's facts for `file` with `options`.
zolf_stream_info libzolfInfo(const std::filesystem::path& file, const zolf_decode_options& options);

zolf_decode_options decodeOptions(int factor = 0, int rate = 0, int outputBits = 0);

} // namespace zolfaudtest
