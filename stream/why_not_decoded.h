#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "stream/stream_header.h"

// The one-line reasons a stream, or part of one, does not decode, worded the
// same for every front end.
namespace zolf {

// Where the walk of a file stopped short of a ZOLF stream, for a file whose
// parsed header is not a complete ZOLF layout, e.g. "its data chunk runs to
// the end of the file: there is no ZOLF extension".
std::string whyNotZolf(platform::File& file, const StreamHeader& header);

// "not a ZOLF stream (<reason>); a plain WAVE file plays as it is".
std::string notZolfStreamMessage(std::string_view reason);

// "super-frame <index> of <total> cannot be decoded: <reason>".
std::string undecodedSuperFrameMessage(std::uint64_t index, std::uint64_t total, std::string_view reason);

} // namespace zolf
