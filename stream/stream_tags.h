#pragma once

#include <vector>

#include "format/info_tags.h"
#include "platform/file.h"
#include "stream/stream_header.h"

namespace zolf {

// The tags of a parsed ZOLF stream: those of the first LIST/INFO chunk
// among the chunks after its FIND body, none when there is none. The file's
// position afterwards carries no meaning.
std::vector<Tag> readStreamTags(platform::File& file, const StreamHeader& header);

} // namespace zolf
