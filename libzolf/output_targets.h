#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "encoder/output_sink.h"
#include "zolf/zolf.h"

namespace zolfapi {

// The caller's zolf_output_io as the encoder's sink. Writes fail with an
// EncodeError once `stopping` is set, so that an abort ends the coding at
// the next write.
class CallbackSink final : public ZOLFencoding::OutputSink {
public:
    CallbackSink(const zolf_output_io& io, void* user, const std::atomic<bool>& stopping)
        : io(io), user(user), stopping(stopping)
    {
    }
    void writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count) override;

private:
    zolf_output_io io;
    void* user;
    const std::atomic<bool>& stopping;
};

// A new file beside `path`, created exclusively with a name of its own and
// the permissions the user's umask gives, that becomes `path` only when
// put in place: until then, and after a failure, `path` is untouched.
class TemporaryFileSink final : public ZOLFencoding::OutputSink {
public:
    TemporaryFileSink(const std::string& path, const std::atomic<bool>& stopping);
    ~TemporaryFileSink() override; // removes the file unless it was put in place
    TemporaryFileSink(const TemporaryFileSink&) = delete;
    TemporaryFileSink& operator=(const TemporaryFileSink&) = delete;

    void writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count) override;
    void finish() override;
    // Renames the finished file onto `path`; throws an EncodeError.
    void putInPlace();

private:
    [[noreturn]] void fail(const std::string& what);

    std::string path;
    std::string temporary;
    int descriptor = -1;
    bool placed = false;
    const std::atomic<bool>& stopping;
};

} // namespace zolfapi
