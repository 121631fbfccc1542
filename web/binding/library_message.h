#pragma once

#include <string>

namespace zolfweb {

// libzolf's last failure on this thread (zolf_last_error) as the script API
// words it: with `name` in place of `path`, the file's place in the page's
// file system, by which libzolf names it; and the output width under the
// script's option, `bits`, where libzolf names its own, `output_bits`.
std::string libraryMessage(const std::string& path, const std::string& name);

} // namespace zolfweb
