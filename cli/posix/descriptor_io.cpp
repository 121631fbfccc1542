/*
 * Writes a whole buffer to a descriptor, going on after short or interrupted writes; both
 * functions share one loop and differ in the system call they hand it. An empty result means
 * success. After an error, part of the data may already be written.
 */
#include "descriptor_io.h"

#include <cerrno>
#include <cstring>

#include <sys/types.h>
#include <unistd.h>

namespace zolfcli {

namespace {

// Writes with `step(data, count, done)` until all is written.
template <typename Step>
std::string writeInSteps(const void* data, std::size_t size, const char* noProgress, const Step& step)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = step(bytes + done, size - done, done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return std::strerror(errno);
        // Zero bytes written sets no errno, and trying again could loop forever.
        if (written == 0)
            return noProgress;
        done += static_cast<std::size_t>(written);
    }
    return {};
}

} // namespace

std::string writeAll(int descriptor, const void* data, std::size_t size, const char* noProgress)
{
    return writeInSteps(data, size, noProgress,
                        [&](const char* from, std::size_t count, std::size_t) { return ::write(descriptor, from, count); });
}

std::string writeAllAt(int descriptor, const void* data, std::size_t size, std::uint64_t offset, const char* noProgress)
{
    return writeInSteps(data, size, noProgress, [&](const char* from, std::size_t count, std::size_t done) {
        // pwrite does not move the descriptor's offset, so it is computed here: after 100 bytes at
        // offset 1000, the next call starts at 1100.
        return ::pwrite(descriptor, from, count, static_cast<off_t>(offset + done));
    });
}

} // namespace zolfcli
