// The functions web/zolf.js calls. Every one returns to its caller: a
// failure leaves its one-line reason for zolf_last_error() and returns 0,
// -1 or a null pointer, as each says.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "web/binding/json_text.h"
#include "web/binding/refusal.h"
#include "web/binding/stream_probe_json.h"
#include "web/binding/web_stream.h"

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

// A JavaScript number as a request: NaN for one left out. The script API
// passes whole numbers only; one past what Value holds is taken as -1,
// which the checks that follow refuse as any other wrong value.
template <typename Value>
std::optional<Value> requested(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    if (!(std::fabs(value) < static_cast<double>(std::numeric_limits<Value>::max())))
        return Value{-1};
    return static_cast<Value>(value);
}

const char* keep(std::string text)
{
    lastText = std::move(text);
    return lastText.c_str();
}

} // namespace

extern "C" {

// The facts of the file as JSON text, or null.
EMSCRIPTEN_KEEPALIVE const char* zolf_probe(const char* path, const char* name)
{
    return guarded<const char*>(nullptr, [&] { return keep(zolfweb::streamFactsJson(path, name)); });
}

// A stream id above 0, or 0. A factor, rate or bits of NaN leaves the
// choice to the stream.
EMSCRIPTEN_KEEPALIVE int zolf_open(const char* path, const char* name, double factor, double rate, double bits)
{
    return guarded(0, [&] {
        const zolfweb::OutputRequest request{requested<std::int64_t>(factor), requested<std::int64_t>(rate),
                                             requested<int>(bits)};
        auto stream = std::make_unique<zolfweb::WebStream>(path, name, request);
        const int id = nextStreamId++;
        streams[id] = std::move(stream);
        return id;
    });
}

// What the stream decodes to, as JSON text, or null.
EMSCRIPTEN_KEEPALIVE const char* zolf_stream_format(int id)
{
    return guarded<const char*>(nullptr, [&] {
        const zolfweb::WebStream& s = streamOf(id);
        zolfweb::JsonObject json;
        json.add("channels", s.channels()).add("sampleRate", s.sampleRate()).add("bits", s.outputBits());
        json.add("upsampleFactor", s.upsampleFactor()).add("totalSamples", s.totalSamples());
        json.add("lengthMs", s.lengthMs()).add("superFrames", s.superFrames());
        json.add("superFrameSamples", s.superFrameSamples());
        return keep(json.text());
    });
}

// Bytes copied, 0 at the end of the stream, -1 on a failure.
EMSCRIPTEN_KEEPALIVE int zolf_read(int id, std::uint8_t* destination, int maxBytes)
{
    return guarded(-1, [&] { return streamOf(id).read(destination, maxBytes); });
}

// The output sample the stream moved to, or -1.
EMSCRIPTEN_KEEPALIVE double zolf_seek(int id, double sample)
{
    return guarded(-1.0, [&] {
        const double target = std::isfinite(sample) ? std::fmax(0.0, std::fmin(sample, 4.0e9)) : 0.0;
        return static_cast<double>(streamOf(id).seek(static_cast<std::int64_t>(target)));
    });
}

// Output samples per channel delivered since the start or the last seek's
// landing place, or -1.
EMSCRIPTEN_KEEPALIVE double zolf_position(int id)
{
    return guarded(-1.0, [&] { return static_cast<double>(streamOf(id).position()); });
}

EMSCRIPTEN_KEEPALIVE void zolf_close(int id)
{
    guarded(0, [&] { return static_cast<int>(streams.erase(id)); });
}

EMSCRIPTEN_KEEPALIVE const char* zolf_last_error() { return lastError.c_str(); }

} // extern "C"
