#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sndfile.h>

#include "wave_output.h"

namespace zolfcli {

// The bytes libsndfile puts before and after the samples of a WAVE file with
// `dataBytes` bytes of samples, exactly as it leaves them in a file it can
// seek in. A stream, which cannot be sought back in, gets the finished header
// before the first sample.
struct WaveLayout {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> trailer;
};

// libsndfile's description of `format`; throws an input error, naming
// `name`, when libsndfile cannot write it.
SF_INFO waveInfoFor(const std::string& name, const WaveFormat& format);

// Throws an input error, naming `name`, when libsndfile cannot write the format.
WaveLayout waveLayoutFor(const std::string& name, const WaveFormat& format, std::uint64_t dataBytes);

} // namespace zolfcli
