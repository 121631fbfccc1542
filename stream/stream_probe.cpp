#include "platform/file.h"
#include "stream/decoder_handle.h"
#include "stream/stream_description.h"
#include "stream/stream_parser.h"

namespace {

StreamDescription describe(const StreamHeader& header)
{
    StreamDescription description;
    description.formatTag = header.formatTag;
    description.channels = header.channels;
    description.sampleRate = static_cast<std::int32_t>(header.sampleRate);
    description.byteRate = static_cast<std::int32_t>(header.byteRate);
    description.blockAlign = header.blockAlign;
    description.bitsPerSample = header.bitsPerSample;
    description.zolfWords = header.zolfWords;
    description.isZolf = (header.valid == 1 && header.formatTag != 0) ? 1 : 0;
    return description;
}

void fillOperations(StreamDescription& description)
{
    description.handle = nullptr;
    description.openDecoder = openDecoder;
    description.getLengthMs = getLengthMs;
    description.readDecoder = readDecoder;
    description.seekDecoder = seekDecoder;
    description.closeDecoder = closeDecoder;
}

} // namespace

StreamDescription probeStream(const std::filesystem::path& fileName) noexcept
{
    StreamDescription description;
    try {
        platform::File file(fileName);
        if (file.isOpen())
            description = describe(parseStreamHeader(file));
    } catch (...) {
        description = StreamDescription{};
    }
    fillOperations(description);
    return description;
}
