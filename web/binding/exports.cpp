// The functions web/zolf.js calls, under names of the binding's own. Every
// one returns to its caller: a failure leaves its one-line reason for
// zolfweb_last_error() and returns 0, -1 or a null pointer, as each says.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "file_probe.h"
#include "refusal.h"
#include "web_stream.h"

namespace {

std::string lastError;
std::string lastText;
std::map<int, std::unique_ptr<zolfweb::WebStream>> streams;
int nextStreamId = 1;

// Runs `call`, turning any exception into lastError and `failed`.
template <typename Result, typename Call>
Result guarded(Result failed, Call call)
{
    try {
        lastError.clear();
        return call();
    } catch (const zolfweb::Refusal& refusal) {
        lastError = refusal.what();
    } catch (const std::bad_alloc&) {
        lastError = "out of memory";
    } catch (const std::exception& error) {
        lastError = std::string("internal error: ") + error.what();
    } catch (...) {
        lastError = "internal error";
    }
    return failed;
}

zolfweb::WebStream& streamOf(int id)
{
    const auto found = streams.find(id);
    if (found == streams.end())
        throw zolfweb::Refusal("the stream is closed");
    return *found->second;
}

const char* keep(std::string text)
{
    lastText = std::move(text);
    return lastText.c_str();
}

// A sample position from the script: NaN and what lies before the start
// as 0, and no further than a 64-bit count reaches (the stream holds it to
// its end).
std::int64_t samplePosition(double sample)
{
    if (!(sample > 0))
        return 0;
    return sample < 0x1p62 ? static_cast<std::int64_t>(sample) : std::int64_t{1} << 62;
}

} // namespace

extern "C" {

// The facts of the file as JSON text, or null.
EMSCRIPTEN_KEEPALIVE const char* zolfweb_probe(const char* path, const char* name)
{
    return guarded<const char*>(nullptr, [&] { return keep(zolfweb::fileFactsJson(path, name)); });
}

// A stream id above 0, or 0. A factor, rate or bits of NaN leaves the
// choice to the stream.
EMSCRIPTEN_KEEPALIVE int zolfweb_open(const char* path, const char* name, double factor, double rate, double bits)
{
    return guarded(0, [&] {
        auto stream = std::make_unique<zolfweb::WebStream>(path, name, zolfweb::OutputRequest{factor, rate, bits});
        const int id = nextStreamId++;
        streams[id] = std::move(stream);
        return id;
    });
}

// What the stream decodes to, as JSON text, or null.
EMSCRIPTEN_KEEPALIVE const char* zolfweb_stream_format(int id)
{
    return guarded<const char*>(nullptr, [&] { return keep(streamOf(id).formatJson()); });
}

// Bytes copied, 0 at the end of the stream, -1 on a failure.
EMSCRIPTEN_KEEPALIVE int zolfweb_read(int id, std::uint8_t* destination, int maxBytes)
{
    return guarded(-1, [&] { return streamOf(id).read(destination, maxBytes); });
}

// The output sample the stream moved to, or -1.
EMSCRIPTEN_KEEPALIVE double zolfweb_seek(int id, double sample)
{
    return guarded(-1.0, [&] { return static_cast<double>(streamOf(id).seek(samplePosition(sample))); });
}

// The output sample the delivered bytes reach (the one after the last
// delivered whole), or -1.
EMSCRIPTEN_KEEPALIVE double zolfweb_position(int id)
{
    return guarded(-1.0, [&] { return static_cast<double>(streamOf(id).position()); });
}

EMSCRIPTEN_KEEPALIVE void zolfweb_close(int id)
{
    guarded(0, [&] { return static_cast<int>(streams.erase(id)); });
}

EMSCRIPTEN_KEEPALIVE const char* zolfweb_last_error() { return lastError.c_str(); }

} // extern "C"
