#pragma once

// The decoder reads files by name, so each fuzz input is written to a file of
// this process before it is probed and decoded: an anonymous memory file,
// opened again through /proc/self/fd, or a temporary file named after the
// process where the system has no memory files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace zolffuzz {

class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Replaces the file's contents with these bytes; aborts when it cannot.
    void write(const std::uint8_t* data, std::size_t size);
    const std::filesystem::path& path() const { return filePath; }

private:
    int descriptor = -1;
    std::filesystem::path filePath;
    bool removeAtExit = false;
};

// The one input file of this process.
InputFile& inputFile();

// Reports a misbehaviour on stderr and aborts, which the fuzzer records as a
// crash together with the input.
[[noreturn]] void fail(const char* target, const std::string& problem);

} // namespace zolffuzz
