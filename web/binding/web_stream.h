#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "stream/ireader.h"
#include "stream/stream_header.h"

namespace zolfweb {

// What the caller asked for; what it leaves out the stream chooses: the
// highest factor up to the default rate, and the default output width.
struct OutputRequest {
    std::optional<std::int64_t> factor;
    std::optional<std::int64_t> rate;
    std::optional<int> bits;
};

// One decoder of a ZOLF stream, driven through the handle operations.
class WebStream {
public:
    // Throws Refusal, with the command line's one-line reason and `name`
    // before it, when the file is not a ZOLF stream, the request does not
    // fit it or no decoder can be built.
    WebStream(const std::filesystem::path& file, const std::string& name, const OutputRequest& request);
    ~WebStream();
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    // Bytes copied, exactly as readDecoder delivers them; 0 at the end of
    // the stream. Throws Refusal naming the super-frame that cannot be
    // decoded; position() then tells where the delivered samples end.
    int read(std::uint8_t* destination, int maxBytes);
    // Moves to the start of the super-frame holding `sample` (output samples
    // per channel) and returns that start.
    std::int64_t seek(std::int64_t sample);

    std::int64_t position() const { return samplePosition; }
    int channels() const { return channelCount; }
    std::uint32_t sampleRate() const { return outputRate; }
    std::uint32_t upsampleFactor() const { return factor; }
    int outputBits() const { return bits; }
    std::int64_t totalSamples() const;
    int lengthMs() const;
    std::uint64_t superFrames() const { return superFrameCount; }
    std::uint64_t superFrameSamples() const { return samplesPerSuperFrame; }

private:
    std::string name;
    IReader* handle = nullptr;
    int channelCount = 0;
    int bits = 0;
    int bytesPerFrame = 0;
    std::uint32_t factor = 0;
    std::uint32_t outputRate = 0;
    std::uint64_t superFrameCount = 0;
    std::uint64_t samplesPerSuperFrame = 0;
    std::int64_t samplePosition = 0;
    int pendingBytes = 0; // of a frame cut across two reads
};

} // namespace zolfweb
