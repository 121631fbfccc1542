/*
 * Converts text between UTF-8 and UTF-16 with the Win32 conversion calls, and turns a system error
 * code into a short message. Both conversions refuse malformed input instead of putting
 * replacement characters in: a first call measures the result or fails, which becomes a
 * std::range_error, and a second call fills a string of exactly that size. systemErrorText passes
 * what Windows says through utf8FromWide and falls back to the bare number when there is no text
 * or it does not convert.
 */
#include "windows/windows_text.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace zolfcli {

std::wstring wideFromUtf8(std::string_view text)
{
    // The Win32 call reports a length of 0 as an error, so empty text has to return before it.
    if (text.empty())
        return {};
    if (text.size() > INT_MAX)
        throw std::range_error("text too long to convert");
    const int size = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (wide <= 0)
        throw std::range_error("text that is not UTF-8");
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, result.data(), wide);
    return result;
}

std::string utf8FromWide(std::wstring_view text)
{
    if (text.empty())
        return {};
    // A UTF-16 unit takes at most three bytes of UTF-8, so with this bound the byte count still
    // fits the int that the call returns.
    if (text.size() > INT_MAX / 4)
        throw std::range_error("text too long to convert");
    const int size = static_cast<int>(text.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        throw std::range_error("text that is not UTF-16");
    std::string result(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, result.data(), bytes, nullptr, nullptr);
    return result;
}

std::string systemErrorText(unsigned long code)
{
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length != 0 && message != nullptr ? std::wstring(message, length) : std::wstring();
    // FormatMessageW allocated the buffer itself, so it goes back through LocalFree once the text
    // is copied.
    if (message != nullptr)
        ::LocalFree(message);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "system error " + std::to_string(code);
    try {
        return utf8FromWide(text);
    } catch (const std::range_error&) {
        return "system error " + std::to_string(code);
    }
}

} // namespace zolfcli
