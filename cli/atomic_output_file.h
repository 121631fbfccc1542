#pragma once

#include <filesystem>
#include <string>

namespace zolfcli {

// A file written under a temporary name beside its target and renamed onto
// it only when complete: an error, Ctrl-C or SIGTERM leaves neither a
// truncated target nor a damaged earlier file of that name. Until commit()
// the temporary file is removed by the destructor and by the signal
// handlers that the first instance installs. One instance at a time.
class AtomicOutputFile {
public:
    // Throws an input error when the temporary file cannot be created.
    explicit AtomicOutputFile(const std::filesystem::path& target);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    int descriptor() const { return fd; }
    const std::filesystem::path& temporaryPath() const { return temporary; }

    // Closes and renames onto the target. Throws an input error when
    // any of it fails (the temporary file is then removed).
    void commit();

private:
    void discard();

    std::filesystem::path target;
    std::filesystem::path temporary;
    int fd = -1;
    bool committed = false;
};

} // namespace zolfcli
