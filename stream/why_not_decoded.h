#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "stream/stream_header.h"

// The one-line reasons a stream, or part of one, does not decode, worded the
// same for every front end.
namespace zolf {

// A data chunk that announces more bytes than the file holds after its
// start: a file cut short, whether it was a ZOLF stream or a plain WAVE.
struct DataChunkShortfall {
    std::uint64_t announcedBytes = 0;
    std::uint64_t heldBytes = 0;
};

// The shortfall of a header whose walk found a data chunk; none when the
// chunk fits the file.
std::optional<DataChunkShortfall> dataChunkShortfall(platform::File& file, const StreamHeader& header);

// Where the walk of a file stopped short of a ZOLF stream, for a file whose
// parsed header is not a complete ZOLF layout, e.g. "its data chunk runs to
// the end of the file: there is no ZOLF extension".
std::string whyNotZolf(platform::File& file, const StreamHeader& header);

// "not a ZOLF stream (<reason>); a plain WAVE file plays as it is", or for a
// file cut short "not a ZOLF stream (<reason>)".
std::string notZolfStreamMessage(std::string_view reason, bool cutShort = false);

// The same for a parsed header: whyNotZolf and whether the file is cut.
std::string notZolfStreamMessage(platform::File& file, const StreamHeader& header);

// "super-frame <index> of <total> cannot be decoded: <reason>".
std::string undecodedSuperFrameMessage(std::uint64_t index, std::uint64_t total, std::string_view reason);

} // namespace zolf
