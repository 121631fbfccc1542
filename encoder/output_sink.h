#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace ZOLFencoding {

// Where a stream is written, each part at its own position: the parts of
// the data chunk and of FIND side by side as super-frames are coded, and the
// sizes and MAP entries at the end.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count) = 0;
    // Everything written has reached its destination.
    virtual void finish() {}
};

class MemorySink final : public OutputSink {
public:
    void writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count) override;
    const std::vector<std::uint8_t>& getBytes() const { return bytes; }

private:
    std::vector<std::uint8_t> bytes;
};

// A new file; failures are EncodeErrors naming it.
class FileSink final : public OutputSink {
public:
    explicit FileSink(const std::filesystem::path& file);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count) override;
    void finish() override;

private:
    [[noreturn]] void fail();

    std::filesystem::path file;
    std::FILE* stream = nullptr;
};

} // namespace ZOLFencoding
