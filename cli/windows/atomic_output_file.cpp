/*
 * Puts an output file in place only once it is complete, so that a failed run leaves an existing
 * file as it was. The constructor examines the name and settles on standard output, an already
 * existing device or pipe, or a hidden temporary file next to the file to be replaced. The output
 * goes through the descriptor in `fd`, and commit() then renames the temporary, or merely finishes
 * a stream. Without a successful commit the temporary is deleted, while bytes already sent to a
 * stream stay sent. The temporary is created, renamed and deleted through the signal cleanup's
 * functions, which keeps Ctrl-C out of step changes.
 */
#include "atomic_output_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "cli_error.h"
#include "file_names.h"
#include "signal_cleanup.h"
#include "windows/windows_text.h"

namespace zolfcli {

namespace {

// The attributes a replaced file passes on to the file that replaces it.
constexpr DWORD passedOnAttributes =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::string lastErrorText() { return systemErrorText(::GetLastError()); }

// A missing folder counts as a missing file here; the error then surfaces when the temporary
// cannot be created in that folder.
bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// What a name refers to, as far as writing an output to it goes.
struct Existing {
    enum class Kind { missing, directory, file, stream, unreachable } kind = Kind::missing;
    DWORD attributes = 0; // of a file
    DWORD error = 0;      // why it is unreachable
};

// Owns one handle and closes it on every way out of a scope. Copying is deleted because two owners
// would close the same handle twice. The empty value is INVALID_HANDLE_VALUE, which is what
// CreateFileW returns on failure, not null.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle(handle) {}
    ~Handle()
    {
        if (valid())
            ::CloseHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }

private:
    HANDLE handle;
};

// Opened for no access at all, which any file and device allows, and
// through links to what they point at.
Existing inspect(const std::filesystem::path& target)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory; without it a directory
    // would come out as unreachable.
    const Handle handle(::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    Existing existing;
    if (!handle.valid()) {
        existing.error = ::GetLastError();
        existing.kind = isMissing(existing.error) ? Existing::Kind::missing : Existing::Kind::unreachable;
        return existing;
    }
    // Consoles, pipes and NUL end here, before the query below, which is meant for files on disk.
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        existing.kind = Existing::Kind::stream;
        return existing;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle.get(), &information)) {
        existing.error = ::GetLastError();
        existing.kind = Existing::Kind::unreachable;
        return existing;
    }
    existing.attributes = information.dwFileAttributes;
    existing.kind = (existing.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Existing::Kind::directory
                                                                          : Existing::Kind::file;
    return existing;
}

// Where a name that is a symbolic link (or a junction on the way) ends:
// the file that is replaced, while the link stays.
std::filesystem::path followLinks(const std::filesystem::path& target)
{
    // GetFileAttributesW reports on the link itself, not on its target, so the reparse bit tells
    // whether there is anything to resolve. If resolving fails later, the name is used as given.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return target;
    const Handle handle(::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return target;
    std::vector<wchar_t> final(MAX_PATH + 1);
    for (;;) {
        // On success the result excludes the terminating null; when the buffer is too small it is
        // the size needed, null included. A path of 300 characters first yields 301, which is not
        // below 261, so the buffer grows to 302 and the next call returns 300.
        const DWORD length = ::GetFinalPathNameByHandleW(handle.get(), final.data(), static_cast<DWORD>(final.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return target;
        if (length < final.size())
            return std::filesystem::path(std::wstring(final.data(), length));
        final.resize(length + 1);
    }
}

std::wstring randomLetters()
{
    static constexpr wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::wstring text;
    // The array has 63 elements with its terminating null; the - 1 leaves 62, so that no null can
    // end up inside the name.
    for (int i = 0; i < 6; ++i)
        text += letters[random() % (sizeof letters / sizeof letters[0] - 1)];
    return text;
}

} // namespace

AtomicOutputFile::AtomicOutputFile(const std::filesystem::path& target, Streams streams) : target(target)
{
    const bool streamsAllowed = streams == Streams::allowed;
    const std::string name = utf8Name(target);
    if (target.empty())
        throw inputError("the output name is empty; name a file to write");
    // Tested before the name is looked up, so "-" never means a file of that name. As the
    // descriptor is not owned, neither discard() nor closeStream() closes standard output.
    if (target == "-") {
        if (!streamsAllowed)
            throw inputError("-: standard output cannot take this output; name a file");
        fd = ::_fileno(stdout);
        stream = true;
        standardOutput = true;
        ownsDescriptor = false;
        return;
    }
    const Existing existing = inspect(target);
    switch (existing.kind) {
    case Existing::Kind::missing: openTemporary(target, FILE_ATTRIBUTE_ARCHIVE); break;
    case Existing::Kind::file:
        // Windows renames nothing onto a read-only file.
        if ((existing.attributes & FILE_ATTRIBUTE_READONLY) != 0)
            throw inputError(name + ": is read-only; clear its read-only attribute to replace it");
        // The temporary is made beside the file at the end of the link, not beside the link, so
        // the final rename stays within one folder.
        openTemporary(followLinks(target), existing.attributes & passedOnAttributes);
        break;
    case Existing::Kind::directory: throw inputError(name + ": is a directory; name a file to write");
    case Existing::Kind::stream:
        if (!streamsAllowed)
            throw inputError(name + ": is not a regular file; name a file to write");
        openStream(target);
        break;
    case Existing::Kind::unreachable:
        throw inputError(name + ": cannot create the output file: " + systemErrorText(existing.error));
    }
}

void AtomicOutputFile::openStream(const std::filesystem::path& place)
{
    const HANDLE handle = ::CreateFileW(place.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw inputError(utf8Name(target) + ": cannot open the output: " + lastErrorText());
    // On success the descriptor takes over the handle, and _close() closes both. On failure the
    // handle is still ours to close. _O_BINARY keeps the runtime from turning "\n" into "\r\n".
    fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        throw inputError(utf8Name(target) + ": cannot open the output: too many open files");
    }
    stream = true;
}

// For song.wav the temporary is named like .song.wav.Ab3xYz.part, and a name without a folder uses
// ".". Being in the same folder matters because commit() moves it without permission to copy
// across volumes.
void AtomicOutputFile::openTemporary(const std::filesystem::path& replaced, std::uint32_t kept)
{
    const std::filesystem::path directory = replaced.has_parent_path() ? replaced.parent_path() : ".";
    const std::wstring stem = L"." + replaced.filename().wstring() + L".";
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD createError = 0;
    // Created and registered under the cleanup's lock: Ctrl-C removes the
    // file or comes before it exists. Hidden until it is the output, and
    // open to deletion so that Ctrl-C can remove it while it is written.
    const std::string created = createRegisteredTemporary([&] {
        // Only a name already taken is worth another try; any other error ends the loop.
        // CREATE_NEW guarantees that no existing file is opened or cut.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate = directory / (stem + randomLetters() + L".part");
            handle = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
            createError = ::GetLastError();
            if (handle != INVALID_HANDLE_VALUE)
                return utf8Name(candidate);
            if (createError != ERROR_FILE_EXISTS)
                break;
        }
        return std::string();
    });
    if (created.empty())
        throw inputError(utf8Name(target) + ": cannot create the output file: " + systemErrorText(createError));
    temporary = pathFromUtf8(created);
    renameTarget = replaced;
    keptMode = kept;
    fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        // The constructor is still running, so the destructor will not run after this throw; the
        // temporary has to be removed here.
        discard();
        throw inputError(utf8Name(target) + ": cannot create the output file: too many open files");
    }
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (!committed)
        discard();
}

// Can be called again without effect, since it resets both `fd` and `temporary`. The descriptor is
// closed before the file is deleted.
void AtomicOutputFile::discard()
{
    if (fd >= 0 && ownsDescriptor)
        ::_close(fd);
    fd = -1;
    if (!temporary.empty())
        releaseRegisteredTemporary([&] { ::DeleteFileW(temporary.c_str()); });
    temporary.clear();
}

void AtomicOutputFile::commit()
{
    if (stream) {
        closeStream();
        return;
    }
    // Closing comes before the rename, so a write error reported only at this point still leaves
    // the old file untouched.
    if (::_close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        // The descriptor is spent even though closing failed; without this, discard() would close
        // it a second time.
        fd = -1;
        discard();
        throw inputError(utf8Name(target) + ": cannot write the output file: " + reason);
    }
    // The attributes set next also end the temporary's hidden state, unless the replaced file was
    // hidden itself. A replaced file with none of the passed-on attributes gives 0, which is
    // written as FILE_ATTRIBUTE_NORMAL.
    fd = -1;
    ::SetFileAttributesW(temporary.c_str(), keptMode != 0 ? keptMode : FILE_ATTRIBUTE_NORMAL);
    bool renamed = false;
    std::string reason;
    // Under the cleanup's lock, so that Ctrl-C cannot remove the name
    // after the move made it the output.
    releaseRegisteredTemporary([&] {
        renamed = ::MoveFileExW(temporary.c_str(), renameTarget.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!renamed) {
            // The reason is fetched first, because deleting the file may overwrite the last error.
            reason = lastErrorText();
            ::DeleteFileW(temporary.c_str());
        }
    });
    // By now the temporary has been renamed or its deletion tried, so the destructor must not go
    // after that name again.
    temporary.clear();
    if (!renamed)
        throw inputError(utf8Name(target) + ": cannot put the output file in place: " + reason);
    committed = true;
}

// Marks the output as done and clears `fd` before closing, so that if the close fails and throws,
// the destructor does not close the descriptor again.
void AtomicOutputFile::closeStream()
{
    const int closing = fd;
    fd = -1;
    committed = true;
    if (ownsDescriptor && ::_close(closing) != 0)
        throw inputError(utf8Name(target) + ": cannot write the output: " + std::strerror(errno));
}

} // namespace zolfcli
