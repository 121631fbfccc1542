#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zolf_handles.h"

namespace zolfcli {

// What libsndfile reads of a sound file that is not a ZOLF stream.
struct WaveSummary {
    std::string container; // "WAVE", "WAVE_FORMAT_EXTENSIBLE", "RF64", "Wave64", "AIFF", "FLAC"
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0; // 0 when the samples are not integer PCM
    std::int64_t frames = 0;
};

// A tag by its name ("title", ... or a four-letter INFO id) and its value.
using NamedTag = std::pair<std::string, std::string>;

// Everything the commands tell about an input file, as libzolf reads it.
struct StreamFacts {
    std::filesystem::path file;
    FileHandle handle;
    zolf_file_facts facts{};
    std::string notZolfReason;    // a file that is not a complete ZOLF stream
    std::vector<NamedTag> tags;   // a ZOLF stream's
    std::optional<WaveSummary> wave; // any other file's, when libsndfile reads it

    bool isZolf() const { return facts.is_zolf != 0; }
    // Its data chunk announces more bytes than the file holds.
    bool cutShort() const { return facts.has_data_chunk != 0 && facts.data_bytes_held < facts.data_bytes; }
};

// Reads a file's description. Throws an input error, naming the file, when
// it is missing, unreadable or not a RIFF/WAVE file at all.
StreamFacts inspectStream(const std::filesystem::path& file);

// The same, but a file that is not a ZOLF stream is an input error too.
StreamFacts inspectZolfStream(const std::filesystem::path& file);

// What libsndfile reads of `file`, if it reads it at all.
std::optional<WaveSummary> readWaveSummary(const std::filesystem::path& file);

// The file's name as messages show it.
std::string displayName(const std::filesystem::path& file);

// The end of a message of libzolf's about `path` after the name it gave
// ("PATH: no such file" gives "no such file"), or the whole message when it
// does not start with that name.
std::string afterName(const std::string& message, const std::filesystem::path& path);

} // namespace zolfcli
