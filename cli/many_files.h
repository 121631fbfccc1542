#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "batch.h"
#include "decode_command.h"
#include "encode_command.h"
#include "verify_command.h"

// Each command over many inputs: the output of each named by -o or derived
// from the input's name, an existing file refused without -f, a summary
// line per file and a total at the end.
namespace zolfcli {

using Inputs = std::vector<std::filesystem::path>;

// With --json and several files, one JSON array of their objects.
int runInfoFiles(const Inputs& inputs, bool json, std::ostream& out);
// `options.input` and `options.output` are set for each file.
int runDecodeFiles(const Inputs& inputs, const OutputNaming& naming, DecodeOptions options, std::ostream& out);
int runVerifyFiles(const Inputs& inputs, VerifyOptions options, std::ostream& out);
int runEncodeFiles(const Inputs& inputs, const OutputNaming& naming, EncodeOptions options, std::ostream& out);

} // namespace zolfcli
