// zolf_probe and zolf_probe_io: the verdict every player's typefinder gives.
#include <memory>

#include "libzolf/io_byte_sources.h"
#include "stream/stream_description.h"
#include "zolf/zolf.h"

namespace {

int probe(std::shared_ptr<platform::ByteSource> source) noexcept
{
    return probeStream(std::move(source)).isZolf == 1 ? 1 : 0;
}

} // namespace

extern "C" {

int zolf_probe(const void* bytes, size_t size)
{
    if (bytes == nullptr)
        return 0;
    try {
        return probe(std::make_shared<zolfapi::MemoryByteSource>(bytes, size));
    } catch (...) {
        return 0;
    }
}

int zolf_probe_io(const zolf_io* io, void* user)
{
    if (!zolfapi::isComplete(io))
        return 0;
    try {
        return probe(std::make_shared<zolfapi::CallbackByteSource>(*io, user));
    } catch (...) {
        return 0;
    }
}

} // extern "C"
