/*
 * Builds the log as a vector of finished lines, each stamped by the performance counter, and turns
 * it into one text on demand. Two start points are kept: restartClock moves the one behind realMs
 * and simulatedMs, while steadyMs counts from construction. One mutex guards the entries in both
 * add and text.
 */
#include "tests/host/call_log.h"

#include <cstdarg>
#include <cstdio>

namespace zolfhost {

CallLog::CallLog()
{
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    frequency = value.QuadPart;
    firstTicks = ticks();
    startTicks = firstTicks;
}

std::int64_t CallLog::ticks() const
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

void CallLog::restartClock(double newSpeed)
{
    speed = newSpeed;
    startTicks = ticks();
}

double CallLog::realMs() const
{
    return static_cast<double>(ticks() - startTicks) * 1000.0 / static_cast<double>(frequency);
}

double CallLog::steadyMs() const
{
    return static_cast<double>(ticks() - firstTicks) * 1000.0 / static_cast<double>(frequency);
}

double CallLog::simulatedMs() const { return realMs() * speed; }

void CallLog::add(const char* who, const char* format, ...)
{
    char line[1024];
    int used = std::snprintf(line, sizeof line, "%s ", who);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + used, sizeof line - static_cast<std::size_t>(used), format, arguments);
    va_end(arguments);

    const double now = simulatedMs();
    std::lock_guard<std::mutex> lock(mutex);
    // The caller's name is part of the line, so equal calls from two callers stay apart. A run
    // keeps the time of its first line, as later ones only raise the count.
    if (!entries.empty() && entries.back().line == line) {
        ++entries.back().repeat;
        return;
    }
    entries.push_back(Entry{now, line, 1});
}

std::string CallLog::text() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::string out;
    char prefix[32];
    for (const Entry& entry : entries) {
        std::snprintf(prefix, sizeof prefix, "%.1f ", entry.timeMs);
        out += prefix;
        out += entry.line;
        if (entry.repeat > 1)
            out += " *" + std::to_string(entry.repeat);
        out += '\n';
    }
    return out;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

std::string utf8(const wchar_t* text)
{
    if (text == nullptr)
        return "(null)";
    // With a length of -1 the size includes the closing zero: "ab" gives 3, all 3 bytes are
    // written, and the resize leaves 2. A size of 1 is an empty text and 0 a failed conversion;
    // both return "".
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return "";
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

} // namespace zolfhost
