#pragma once

#include <string>
#include <string_view>

// Text between the UTF-8 the command line works in and the UTF-16 of
// Windows' own calls.
namespace zolfcli {

// Throws std::range_error for text that is not valid UTF-8.
std::wstring wideFromUtf8(std::string_view text);
// Throws std::range_error for text that is not valid UTF-16 (a lone
// surrogate).
std::string utf8FromWide(std::wstring_view text);

// Windows' one-line reason for a system error code ("Access is denied"),
// without the full stop and line end it comes with.
std::string systemErrorText(unsigned long code);

} // namespace zolfcli
