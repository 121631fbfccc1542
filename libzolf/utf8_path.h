#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zolfapi {

// A file name as the C API takes it: UTF-8 on Windows, whose narrow names
// would otherwise be read in the ANSI code page; the bytes as given
// elsewhere, where a name is bytes. Nothing for a Windows name that is not
// UTF-8.
inline std::optional<std::filesystem::path> pathFromUtf8(const std::string& name)
{
#ifdef _WIN32
    try {
        return std::filesystem::path(std::u8string(name.begin(), name.end()));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
#else
    return std::filesystem::path(name);
#endif
}

} // namespace zolfapi
