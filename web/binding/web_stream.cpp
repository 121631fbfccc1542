#include "web_stream.h"

#include <algorithm>
#include <cstring>

#include "library_message.h"
#include "refusal.h"

namespace zolfweb {

namespace {

// The length as a player shows it: the seconds at the output rate in
// single precision, in whole milliseconds.
int lengthMs(const zolf_stream_info& info)
{
    if (info.output_rate <= 0)
        return 0;
    const float seconds = static_cast<float>(static_cast<double>(info.frames) / static_cast<double>(info.output_rate));
    const double milliseconds = static_cast<double>(seconds) * 1000.0;
    return milliseconds >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int>(milliseconds);
}

std::string member(const char* key, std::int64_t value)
{
    return std::string("\"") + key + "\":" + std::to_string(value);
}

} // namespace

WebStream::WebStream(const std::string& path, const std::string& streamName, const OutputRequest& request)
    : name(streamName)
{
    const zolf_decode_options options = decodeOptionsFor(path, name, request);
    decoder.reset(zolf_decoder_open(path.c_str(), &options, nullptr));
    if (decoder == nullptr)
        throw Refusal(libraryMessage(path, name));
    zolf_decoder_info(decoder.get(), &info);
    // The decoder exists, so its frames fit in memory.
    bytesPerFrame = info.channels * (info.output_bits / 8);
    if (bytesPerFrame <= 0)
        throw Refusal(named(name, "internal error: a frame of no bytes"));
}

int WebStream::takeCarried(std::uint8_t* destination, int maxBytes)
{
    const std::size_t count = std::min(carried.size() - carriedTaken, static_cast<std::size_t>(maxBytes));
    std::memcpy(destination, carried.data() + carriedTaken, count);
    carriedTaken += count;
    return static_cast<int>(count);
}

int WebStream::read(std::uint8_t* destination, int maxBytes)
{
    if (maxBytes < 1)
        throw Refusal("a read needs room for at least one byte");
    if (carriedTaken < carried.size())
        return takeCarried(destination, maxBytes);
    const std::int64_t frames = std::min<std::int64_t>(maxBytes / bytesPerFrame, framesLeftInSuperFrame());
    if (frames > 0) {
        const std::int64_t got = zolf_decoder_read_pcm(decoder.get(), destination, frames);
        if (got < 0)
            refuseRead();
        return static_cast<int>(got) * bytesPerFrame;
    }
    carried.resize(static_cast<std::size_t>(bytesPerFrame));
    carriedTaken = carried.size(); // nothing carried until the frame is read
    const std::int64_t got = zolf_decoder_read_pcm(decoder.get(), carried.data(), 1);
    if (got < 0)
        refuseRead();
    if (got == 1)
        carriedTaken = 0;
    return takeCarried(destination, maxBytes);
}

// A read ends with the super-frame it starts in, as the decoder decodes
// them: the bytes then reach the caller while they are still in the cache
// (reading a megabyte at once costs some 4% of the speed).
std::int64_t WebStream::framesLeftInSuperFrame() const
{
    const std::int64_t superFrame = std::max<std::int64_t>(info.frames_per_super_frame, 1);
    return superFrame - zolf_decoder_tell(decoder.get()) % superFrame;
}

void WebStream::refuseRead() const { throw Refusal(named(name, zolf_last_error())); }

std::int64_t WebStream::seek(std::int64_t frame)
{
    const std::int64_t target = std::clamp<std::int64_t>(frame, 0, info.frames);
    if (zolf_decoder_seek(decoder.get(), target) != 0)
        refuseRead();
    carried.clear();
    carriedTaken = 0;
    return target;
}

std::int64_t WebStream::position() const
{
    const bool frameInPart = carriedTaken < carried.size();
    return zolf_decoder_tell(decoder.get()) - (frameInPart ? 1 : 0);
}

std::string WebStream::formatJson() const
{
    return "{" + member("channels", info.channels) + "," + member("sampleRate", info.output_rate) + "," +
           member("bits", info.output_bits) + "," + member("upsampleFactor", info.factor) + "," +
           member("totalSamples", info.frames) + "," + member("lengthMs", lengthMs(info)) + "," +
           member("superFrames", info.super_frames) + "," +
           member("superFrameSamples", info.frames_per_super_frame) + "}";
}

} // namespace zolfweb
