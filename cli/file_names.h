#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File names as the command line takes and shows them: UTF-8 text, which
// is what a POSIX system's names are made of and what the Windows form of
// the program turns its UTF-16 arguments into. A path is built from that
// text and shown as it again without the locale's narrow code page (which
// on Windows cannot hold most names), and libzolf takes it as it is.
namespace zolfcli {

inline std::filesystem::path pathFromUtf8(std::string_view name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string utf8Name(const std::filesystem::path& file)
{
    const std::u8string name = file.u8string();
    return std::string(name.begin(), name.end());
}

} // namespace zolfcli
