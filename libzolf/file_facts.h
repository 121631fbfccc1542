#pragma once

#include <string>
#include <vector>

#include "libzolf/named_tags.h"
#include "platform/file.h"
#include "zolf/zolf.h"

namespace zolfapi {

// Everything zolf_file_* tell of one file, read whole when it is opened.
struct FileReport {
    zolf_file_facts facts{};
    std::string notZolfReason; // empty for a ZOLF stream
    std::vector<NamedTag> tags;
};

// Walks `file`, which is open, from its start. May throw std::bad_alloc.
FileReport reportOn(platform::File& file);

} // namespace zolfapi
