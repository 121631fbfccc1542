#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "wave_output.h"

// Many inputs in one command, as flac and sox take them: each file on its
// own, one bad file not stopping the others, the exit status the worst.
namespace zolfcli {

// Where outputs go: the one -o names, or names derived from each input,
// beside it or in --output-dir.
struct OutputNaming {
    std::optional<std::filesystem::path> output;    // -o: with one input only
    std::optional<std::filesystem::path> directory; // --output-dir
    bool force = false;                            // -f: an existing file may be replaced
};

// Refuses what cannot name the outputs of `inputs`: -o with several
// inputs, -o with --output-dir, a directory that is not one. Throws a
// usage error.
void checkOutputNaming(const OutputNaming& naming, std::size_t inputs);

// "song.flac" -> "song", "song.zolf.wav" -> "song": the input's name less
// its extension and our own ".zolf".
std::string stemOf(const std::filesystem::path& input);

// The output of encoding `input`: -o, or <stem>.zolf.wav.
std::filesystem::path encodeOutputFor(const std::filesystem::path& input, const OutputNaming& naming);

// The output of decoding `input` at `rate` Hz into `type`: -o, or
// <stem>.flac for FLAC, else <stem>.<rate>.<extension of the type>.
std::filesystem::path decodeOutputFor(const std::filesystem::path& input, const OutputNaming& naming,
                                      WaveContainer type, std::uint32_t rate);

// Throws an input error when `output` is an existing regular file and
// naming.force is not set, or when it is one of the inputs. Streams
// (FIFOs, devices, "-") are written as they are.
void checkOutputPlace(const std::filesystem::path& output, const OutputNaming& naming,
                      const std::vector<std::filesystem::path>& inputs);

// Runs `one` for every input in turn. A command-line error of one file is
// told on stderr and the next file goes on; with several inputs a total
// line ends the run on `out` (unless quiet). Returns the worst status.
int runEach(const std::vector<std::filesystem::path>& inputs, const std::string& verb, bool quiet,
            std::ostream& out, const std::function<int(const std::filesystem::path&)>& one);

} // namespace zolfcli
