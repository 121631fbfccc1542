/*
 * Two sinks that accept bytes at chosen positions: one grows a buffer in memory, the other writes
 * a file and reports failures as EncodeError.
 */
#include "encoder/output_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "encoder/encode_error.h"

namespace ZOLFencoding {

void MemorySink::writeAt(std::uint64_t position, const std::uint8_t* data, std::size_t count)
{
    // Only ever grows: 4 bytes at position 10 need a size of 14, while rewriting earlier bytes
    // keeps the size.
    if (position + count > bytes.size())
        bytes.resize(static_cast<std::size_t>(position + count));
    std::copy(data, data + count, bytes.begin() + static_cast<std::ptrdiff_t>(position));
}

FileSink::FileSink(const std::filesystem::path& file) : file(file)
{
    stream = std::fopen(file.string().c_str(), "wb");
    if (stream == nullptr)
        fail();
}

FileSink::~FileSink()
{
    if (stream != nullptr)
        std::fclose(stream);
}

void FileSink::fail()
{
    throw EncodeError(EncodeError::Kind::badOutput,
                      file.string() + ": cannot write the output file: " + std::strerror(errno));
}

void FileSink::writeAt(std::uint64_t position, const std::uint8_t* data, std::size_t count)
{
    if (std::fseek(stream, static_cast<long>(position), SEEK_SET) != 0 || std::fwrite(data, 1, count, stream) != count)
        fail();
}

void FileSink::finish()
{
    std::FILE* closing = stream;
    // Cleared before anything can throw, so the destructor does not close the same stream twice.
    stream = nullptr;
    if (std::fflush(closing) != 0) {
        std::fclose(closing);
        fail();
    }
    if (std::fclose(closing) != 0)
        fail();
}

} // namespace ZOLFencoding
