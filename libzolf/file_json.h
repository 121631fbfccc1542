#pragma once

#include <string>

#include "libzolf/file_facts.h"

namespace zolfapi {

// The report as the one JSON object zolf_file_json describes, `indent`
// spaces a level or on one line for -1; `name` may be null. Text that is
// not UTF-8 is replaced rather than refused. May throw std::bad_alloc.
std::string factsJson(const FileReport& report, const char* name, int indent);

} // namespace zolfapi
