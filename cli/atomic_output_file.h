#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zolfcli {

// The place an output goes. A new name or a regular file is written under a
// temporary name beside it and renamed onto it only when complete: an
// error, Ctrl-C or SIGTERM leaves neither a truncated target nor a damaged
// earlier file of that name, and a replaced file keeps its permission bits
// (its attributes on Windows). Until commit() the temporary file is removed
// by the destructor and, once startSignalCleanup() has run, by any signal
// (Ctrl-C, or the console closing, on Windows) that ends the process. A
// symbolic link is followed and its target replaced; the link stays. A
// FIFO, a character device (a pipe or a device such as NUL on Windows) or
// "-" (standard output) is a stream: written directly, from the start, with
// no seek. One instance at a time. posix/ and windows/ each implement it.
class AtomicOutputFile {
public:
    enum class Streams { refused, allowed };

    // Throws an input error, before anything is written, when the target is
    // empty, a directory, another kind of file, a stream that `streams`
    // refuses, or when the temporary file cannot be created beside it.
    explicit AtomicOutputFile(const std::filesystem::path& target, Streams streams = Streams::refused);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // A C runtime descriptor, on Windows too.
    int descriptor() const { return fd; }
    // Written directly: there is no seeking back in it.
    bool isStream() const { return stream; }
    bool isStandardOutput() const { return standardOutput; }

    // Closes and renames onto the target; a stream is only closed. Throws an
    // input error when any of it fails (the temporary file is then removed).
    void commit();

private:
    // `kept`: the permission bits (attributes on Windows) it is to have.
    void openTemporary(const std::filesystem::path& replaced, std::uint32_t kept);
    void openStream(const std::filesystem::path& place);
    void closeStream();
    void discard();

    std::filesystem::path target;
    std::filesystem::path temporary;
    std::filesystem::path renameTarget; // the target with its links followed
    std::uint32_t keptMode = 0;         // what openTemporary was given to keep
    int fd = -1;
    bool committed = false;
    bool stream = false;
    bool standardOutput = false; // what is written there is the output itself
    bool ownsDescriptor = true;  // false for standard output, which stays open
};

} // namespace zolfcli
