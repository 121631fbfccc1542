#include "input_spool.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "cli_error.h"
#include "windows/spool_cleanup.h"
#include "windows/windows_text.h"

namespace zolfcli {

namespace {

std::mutex spoolMutex;
std::filesystem::path spooledName; // empty until standard input is spooled
// Held open, without sharing deletion, for as long as the copy is in use:
// no other zolf.exe sweeps it away (see sweepLeftovers), and it keeps no
// reader out.
HANDLE guard = INVALID_HANDLE_VALUE;

// Removes the spooled file when the program ends normally.
struct SpoolRemover {
    ~SpoolRemover() { removeSpooledInput(); }
} spoolRemover;

std::string lastErrorText() { return systemErrorText(::GetLastError()); }

std::filesystem::path temporaryFolder()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        throw inputError("standard input: no temporary folder to copy it into: " + lastErrorText());
    return std::filesystem::path(std::wstring(folder, length));
}

constexpr wchar_t spoolPrefix[] = L"zolf-stdin-";

std::uint64_t ticksOf(const FILETIME& time)
{
    return std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

// Copies that an interrupted zolf.exe could not remove, because the
// decoder had them open at that moment. Those in use are guarded, and
// one that another zolf.exe is still writing is an hour younger.
void sweepLeftovers(const std::filesystem::path& folder)
{
    constexpr std::uint64_t hour = 3600ull * 10'000'000ull; // in FILETIME's 100 ns
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder / (std::wstring(spoolPrefix) + L"*.tmp")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
        if (ticksOf(found.ftLastWriteTime) + hour < ticksOf(now))
            ::DeleteFileW((folder / found.cFileName).c_str());
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// A new file of our own in the temporary folder, under a random name.
HANDLE createSpoolFile(std::filesystem::path& name)
{
    const std::filesystem::path folder = temporaryFolder();
    sweepLeftovers(folder);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder / (spoolPrefix + std::to_wstring(random()) + L".tmp");
        // Ctrl-C may delete it while it is being written.
        const HANDLE file =
            ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        if (::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    throw inputError("standard input: cannot create a temporary file in " + utf8FromWide(folder.wstring()) + ": " +
                     lastErrorText());
}

std::uint64_t copyStandardInput(HANDLE file)
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE)
        throw inputError("standard input: cannot be read: there is none");
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            // The writer of a pipe closing it is the end of the input.
            if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF)
                return total;
            throw inputError("standard input: cannot be read: " + lastErrorText());
        }
        if (got == 0)
            return total;
        total += got;
        if (total > standardInputLimit)
            throw inputError("standard input: more than " + std::to_string(standardInputLimit) +
                             " bytes; save it to a file first");
        for (DWORD done = 0; done < got;) {
            DWORD written = 0;
            if (!::WriteFile(file, buffer.data() + done, got - done, &written, nullptr) || written == 0)
                throw inputError("standard input: cannot copy it to a temporary file: " + lastErrorText());
            done += written;
        }
    }
}

} // namespace

void removeSpooledInput()
{
    const std::lock_guard lock(spoolMutex);
    if (guard != INVALID_HANDLE_VALUE)
        ::CloseHandle(guard);
    guard = INVALID_HANDLE_VALUE;
    if (!spooledName.empty() && ::DeleteFileW(spooledName.c_str()))
        spooledName.clear();
}

std::filesystem::path readableInput(const std::filesystem::path& input)
{
    if (input != "-")
        return input;
    {
        const std::lock_guard lock(spoolMutex);
        if (!spooledName.empty())
            return spooledName;
    }
    std::filesystem::path name;
    const HANDLE file = createSpoolFile(name);
    {
        // Registered before a byte is copied, so that Ctrl-C during the
        // copy removes it too.
        const std::lock_guard lock(spoolMutex);
        spooledName = name;
    }
    try {
        if (copyStandardInput(file) == 0)
            throw inputError("standard input: is empty");
    } catch (...) {
        ::CloseHandle(file);
        removeSpooledInput();
        throw;
    }
    {
        const std::lock_guard lock(spoolMutex);
        guard = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ::CloseHandle(file);
    return name;
}

bool isSpooledStandardInput(const std::filesystem::path& file)
{
    const std::lock_guard lock(spoolMutex);
    return !spooledName.empty() && file == spooledName;
}

} // namespace zolfcli
