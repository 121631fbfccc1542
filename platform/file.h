#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

enum class SeekOrigin { begin, current };

// A file open for reading by position, with the properties the container
// parser and the reader rely on on every system:
// - a read reports how many bytes it delivered, none at the end of the file
//   (and -1 when the system reports an error);
// - a move before the start of the file fails; a move past the end succeeds
//   and the next read delivers nothing;
// - positions and the size are 32-bit (a larger file reports 0xFFFFFFFF).
// The file is opened sharing read and write access with other handles and
// only if it exists.
class File {
public:
    File() = default;
    explicit File(const std::filesystem::path& name) { open(name); }
    ~File() { close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool open(const std::filesystem::path& name);
    void close();
    bool isOpen() const;

    std::int32_t read(void* destination, std::uint32_t count);
    bool seek(std::int64_t distance, SeekOrigin origin);
    std::uint32_t position() const { return static_cast<std::uint32_t>(currentPosition); }
    std::uint32_t size() const;

private:
    bool moveTo(std::int64_t target);

#ifdef _WIN32
    void* handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
    int descriptor = -1;
#endif
    std::int64_t currentPosition = 0;
};

} // namespace platform
