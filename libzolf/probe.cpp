// zolf_probe and zolf_probe_io: the verdict every player's typefinder gives.
#include <memory>

#include "libzolf/io_byte_sources.h"
#include "platform/file.h"
#include "stream/stream_parser.h"
#include "zolf/zolf.h"

namespace {

int probe(std::shared_ptr<platform::ByteSource> source)
{
    // The header is parsed only once the source has opened; a source that does not open counts as
    // no stream.
    platform::File file;
    return file.open(std::move(source)) && isZolfStream(parseStreamHeader(file)) ? 1 : 0;
}

} // namespace

extern "C" {

int zolf_probe(const void* bytes, size_t size)
{
    if (bytes == nullptr)
        return 0;
    // No exception may cross into C callers, so one thrown here, such as for want of memory, also
    // answers 0.
    try {
        return probe(std::make_shared<zolfapi::MemoryByteSource>(bytes, size));
    } catch (...) {
        return 0;
    }
}

int zolf_probe_io(const zolf_io* io, void* user)
{
    // Must come before *io is copied below.
    if (!zolfapi::isComplete(io))
        return 0;
    try {
        return probe(std::make_shared<zolfapi::CallbackByteSource>(*io, user));
    } catch (...) {
        return 0;
    }
}

} // extern "C"
