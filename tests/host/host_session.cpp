/*
 * Runs zolf_host.exe as a child process for the current test and turns its call log and captured
 * audio into data the test can query. A run quotes the arguments into one command line, waits for
 * the process to end, then parses the log row by row and collects the numbered captures. File
 * names derive from the running test's name, so a run needs a current test, and a second run in
 * the same test replaces the first one's log.
 */
#include "tests/host/host_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace zolfhosttest {

std::string LogLine::value(const std::string& key) const
{
    // The equals sign is part of the prefix, so the key took matches took=12 but not tookLong=12.
    // The first match wins.
    const std::string prefix = key + "=";
    for (const std::string& a : args)
        if (a.compare(0, prefix.size(), prefix) == 0)
            return a.substr(prefix.size());
    return "";
}

Log linesOf(const Log& log, const char* who, const char* call)
{
    Log out;
    for (const LogLine& line : log)
        if (line.is(who, call))
            out.push_back(line);
    return out;
}

// Counts the lines that open a play, so number 2 gets everything from the second "note play" up to
// the third. "zolf Quit" counts as well, which keeps the shutdown lines out of the last play.
// Number 0 gives what came before the first play.
Log HostRun::play(int number) const
{
    Log out;
    int seen = 0;
    for (const LogLine& line : log) {
        if (line.is("note", "play") || line.is("zolf", "Quit"))
            ++seen;
        if (seen == number)
            out.push_back(line);
    }
    return out;
}

namespace {

// Splits at blanks outside double quotes; the quotes stay in the token.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ' ' && !quoted) {
            // A run of blanks leaves current empty and yields no token, so parseLog can read the
            // first character of each token.
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

// Reads rows of time, who, call and arguments, then optionally an arrow with a result, and a
// repeat count. In "12.5 out Write 4096 -> 0 *3" the loop stops with i at 4, so the result is part
// 5 and the count part 6. A time that is not a number makes std::stod throw.
Log parseLog(const std::string& text)
{
    Log log;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        std::vector<std::string> parts = tokens(row);
        if (parts.size() < 3)
            continue;
        LogLine line;
        line.text = row;
        line.timeMs = std::stod(parts[0]);
        line.who = parts[1];
        line.call = parts[2];
        std::size_t i = 3;
        for (; i < parts.size() && parts[i] != "->"; ++i)
            line.args.push_back(parts[i]);
        if (i + 1 < parts.size())
            line.result = parts[i + 1];
        if (i + 2 < parts.size() && parts[i + 2][0] == '*')
            line.repeat = std::stol(parts[i + 2].substr(1));
        else if (i == parts.size() && !line.args.empty() && line.args.back()[0] == '*') {
            // With no result, the count was collected as the last argument and has to move out of
            // args.
            line.repeat = std::stol(line.args.back().substr(1));
            line.args.pop_back();
        }
        log.push_back(line);
    }
    return log;
}

std::wstring quoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// A file that can't be opened reads as an empty string, so a host that wrote no log gives an empty
// Log.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string testName()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests have slashes in their names, which would otherwise be taken for
    // directories.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    return name;
}

} // namespace

std::filesystem::path hostDirectory()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(std::wstring(self, length)).parent_path();
}

std::filesystem::path testFile(const std::string& suffix)
{
    return std::filesystem::path(testing::TempDir()) / (testName() + "-" + suffix);
}

namespace {

HostRun runHostOnce(const std::vector<std::wstring>& arguments, const std::filesystem::path& pluginDirectory)
{
    const std::filesystem::path logFile = testFile("host.log");
    const std::filesystem::path capturePrefix = testFile("capture");
    // Without this, a host that ends before writing its log would be judged by the log of an
    // earlier run.
    std::filesystem::remove(logFile);

    std::wstring commandLine = quoteArgument((hostDirectory() / L"zolf_host.exe").wstring());
    std::vector<std::wstring> all = {L"--plugin-dir", pluginDirectory.wstring(), L"--log", logFile.wstring(),
                                     L"--capture", capturePrefix.wstring()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (const std::wstring& argument : all)
        commandLine += L" " + quoteArgument(argument);

    HostRun run;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets the string's own buffer. If the
    // start fails, exitCode keeps its -1.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "zolf_host.exe could not be started";
        return run;
    }
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_TIMEOUT) {
        ADD_FAILURE() << "zolf_host.exe did not end within 120 s";
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess only requests the end; the wait ensures the process is gone before its
        // files are read.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.exitCode = static_cast<int>(exitCode);

    run.logText = readAll(logFile);
    run.log = parseLog(run.logText);
    for (int n = 1;; ++n) {
        std::filesystem::path capture = capturePrefix;
        capture += "-" + std::to_string(n) + ".wav";
        if (!std::filesystem::exists(capture))
            break;
        const std::string bytes = readAll(capture);
        // Drops the 44-byte WAV header; a file no longer than that gives an empty capture, which
        // keeps the numbering intact.
        run.captures.emplace_back(bytes.size() > 44 ? bytes.begin() + 44 : bytes.end(), bytes.end());
        // The loop above goes on until a number is missing, so leftovers would be counted as
        // captures of the next run.
        std::filesystem::remove(capture);
    }
    return run;
}

// zolf_host.exe's exit code when Wine would not give it a window.
constexpr int noMessageWindow = 4;

} // namespace

// Starts the host at most four times, and returns the last run even if it still had no window.
// Other exit codes are not retried.
HostRun runHostWithPlugins(const std::vector<std::wstring>& arguments, const std::filesystem::path& pluginDirectory)
{
    HostRun run = runHostOnce(arguments, pluginDirectory);
    for (int retry = 0; retry < 3 && run.exitCode == noMessageWindow; ++retry)
        run = runHostOnce(arguments, pluginDirectory);
    return run;
}

HostRun runHost(const std::vector<std::wstring>& arguments) { return runHostWithPlugins(arguments, hostDirectory()); }

} // namespace zolfhosttest
