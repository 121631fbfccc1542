#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/zolf_file_builder.h"

namespace zolfhosttest {

// One line of the host's call log.
struct LogLine {
    double timeMs = 0;
    std::string who;
    std::string call;
    std::vector<std::string> args;
    std::string result; // after "->", empty when none
    long repeat = 1;
    std::string text;

    int resultValue() const { return std::stoi(result); }
    int arg(std::size_t index) const { return std::stoi(args.at(index)); }
    // The value of a key=value argument, empty when there is none.
    std::string value(const std::string& key) const;
    int intValue(const std::string& key) const { return std::stoi(value(key)); }
    bool is(const char* whoName, const char* callName) const { return who == whoName && call == callName; }
};

using Log = std::vector<LogLine>;

// The lines of `log` that are `who call`.
Log linesOf(const Log& log, const char* who, const char* call);

struct HostRun {
    int exitCode = -1;
    std::string logText;
    Log log;
    std::vector<zolftest::Bytes> captures; // the data written while each file played

    // The lines of the n-th file played (1-based).
    Log play(int number) const;
};

// The directory that holds zolf_host.exe, in_zolf.dll and in_wave.dll.
std::filesystem::path hostDirectory();

// Runs zolf_host.exe with these arguments, plus a log and capture files of
// the current test's own, and waits for it to end.
HostRun runHost(const std::vector<std::wstring>& arguments);

// Like runHost, with the plugins taken from `pluginDirectory`.
HostRun runHostWithPlugins(const std::vector<std::wstring>& arguments, const std::filesystem::path& pluginDirectory);

// A file name for the current test in the temp directory.
std::filesystem::path testFile(const std::string& suffix);

} // namespace zolfhosttest
