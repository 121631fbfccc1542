#include "windows/console_output.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

namespace zolfcli {

namespace {

// The bytes of `text` up to the last whole UTF-8 character, so that a
// character split across two writes is converted once it is whole.
std::size_t wholeCharacters(const std::string& text)
{
    std::size_t end = text.size();
    // At most three bytes of a character can be missing.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back)
            end = text.size() - back;
        break;
    }
    return end;
}

// A stream buffer that writes UTF-8 to a console as UTF-16. Bytes that are
// not UTF-8 show as U+FFFD.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console(console) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        pending.push_back(traits_type::to_char_type(c));
        if (c == '\n' || pending.size() >= flushAt)
            return writePending() ? c : traits_type::eof();
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending.append(text, static_cast<std::size_t>(count));
        if (pending.size() >= flushAt || pending.find('\n') != std::string::npos)
            if (!writePending())
                return 0;
        return count;
    }

    int sync() override { return writePending() ? 0 : -1; }

private:
    static constexpr std::size_t flushAt = 4096;

    bool writePending()
    {
        const std::size_t whole = wholeCharacters(pending);
        if (whole == 0)
            return true;
        const int wide = ::MultiByteToWideChar(CP_UTF8, 0, pending.data(), static_cast<int>(whole), nullptr, 0);
        std::wstring text(static_cast<std::size_t>(wide > 0 ? wide : 0), L'\0');
        if (wide > 0)
            ::MultiByteToWideChar(CP_UTF8, 0, pending.data(), static_cast<int>(whole), text.data(), wide);
        pending.erase(0, whole);
        const wchar_t* from = text.data();
        DWORD left = static_cast<DWORD>(text.size());
        while (left > 0) {
            DWORD written = 0;
            if (!::WriteConsoleW(console, from, left, &written, nullptr) || written == 0)
                return false;
            from += written;
            left -= written;
        }
        return true;
    }

    HANDLE console;
    std::string pending;
};

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// Points `stream` at the console behind `handle`, when it is one. The
// buffer lives as long as the process: output may still be flushed while
// statics are destroyed.
void writeToConsole(std::ostream& stream, DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    if (isConsole(handle))
        stream.rdbuf(new ConsoleBuffer(handle));
}

} // namespace

void setUpConsoleStreams()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    writeToConsole(std::cout, STD_OUTPUT_HANDLE);
    writeToConsole(std::cerr, STD_ERROR_HANDLE);
}

} // namespace zolfcli
