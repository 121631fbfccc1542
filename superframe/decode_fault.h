#pragma once

#include <string_view>

namespace ZOLFover {

// Why the last super-frame could not be decoded. `none` after a super-frame
// decoded cleanly; every other value ended decodeSuperFrame with -1 and left
// the reader where it was.
enum class DecodeFault {
    none,
    endOfStream,
    readFailed,
    mapSpanReversed,
    anchorReadFailed,
    codesPastData,
    blocksPastSuperFrame,
    tooManyBlocks,
    offsetsPastData,
    domainIndexesPastData,
    scalesPastData,
    blocksDoNotTileFrame,
    domainOutsideFrame,
    decodingError,
};

// One line for a person, e.g. "blocks do not tile a frame".
std::string_view describeFault(DecodeFault fault);

} // namespace ZOLFover
