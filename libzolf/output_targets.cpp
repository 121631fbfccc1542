/*
 * Takes the encoder's positioned writes and passes them either to the caller's callbacks or to a
 * temporary file. Both sinks look at a shared stop flag before a write and report failures as an
 * EncodeError of kind badOutput. For a file the order is construct, writeAt, finish, putInPlace;
 * destroying the sink before the rename has succeeded deletes the temporary file.
 */
#include "libzolf/output_targets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "encoder/encode_error.h"

namespace zolfapi {

namespace {

using ZOLFencoding::EncodeError;

[[noreturn]] void stopped() { throw EncodeError(EncodeError::Kind::badOutput, "the encoder was aborted"); }

// "<path>.<16 hex digits>.part", created exclusively.
int createTemporary(const std::string& path, std::string& name)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x%08x.part", random(), random());
        name = path + suffix;
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another draw; other errors return at once, with errno
        // left for fail to word.
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

} // namespace

void CallbackSink::writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count)
{
    if (stopping)
        stopped();
    if (io.seek(user, static_cast<std::int64_t>(position)) != 0)
        throw EncodeError(EncodeError::Kind::badOutput,
                          "the output cannot be written: seeking to byte " + std::to_string(position) + " failed");
    // An empty write still seeks but does not call the write callback.
    if (count != 0 && io.write(user, bytes, static_cast<std::int64_t>(count)) != 0)
        throw EncodeError(EncodeError::Kind::badOutput, "the output cannot be written: writing " +
                                                            std::to_string(count) + " bytes at " +
                                                            std::to_string(position) + " failed");
}

TemporaryFileSink::TemporaryFileSink(const std::string& path, const std::atomic<bool>& stopping)
    : path(path), stopping(stopping)
{
    descriptor = createTemporary(path, temporary);
    if (descriptor < 0)
        fail("cannot create a file beside it");
}

TemporaryFileSink::~TemporaryFileSink()
{
    if (descriptor >= 0)
        ::close(descriptor);
    // After a failed rename `placed` is still false, so the temporary file goes here too.
    if (!placed && !temporary.empty())
        ::unlink(temporary.c_str());
}

void TemporaryFileSink::fail(const std::string& what)
{
    // Reads errno, so call it straight after the system call that failed.
    throw EncodeError(EncodeError::Kind::badOutput, path + ": " + what + ": " + std::strerror(errno));
}

void TemporaryFileSink::writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count)
{
    if (stopping)
        stopped();
    // pwrite may take only part: if 60 of 100 bytes at position 0 are written, the next round
    // writes 40 at position 60.
    while (count > 0) {
        const ssize_t n = ::pwrite(descriptor, bytes, count, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("cannot write the output file");
        bytes += n;
        count -= static_cast<std::size_t>(n);
        position += static_cast<std::uint64_t>(n);
    }
}

void TemporaryFileSink::finish()
{
    if (descriptor < 0)
        return;
    const int closing = descriptor;
    // Cleared before closing, so that neither a second finish nor the destructor closes the same
    // descriptor again, even when close fails.
    descriptor = -1;
    if (::close(closing) != 0)
        fail("cannot write the output file");
}

void TemporaryFileSink::putInPlace()
{
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        fail("cannot put the output file in place");
    placed = true;
}

} // namespace zolfapi
