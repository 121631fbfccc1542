/*
 * Probes a file or byte source and reports its format together with the decoder operations a
 * player calls. Both probeStream overloads open a local File and hand it to probeOpened, which
 * parses the header, copies it through describe and then fills the operation slots. No decoder is
 * created here, so the handle stays null.
 */
#include <utility>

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
    // A plain WAVE file keeps its format fields but gets 0 here.
    description.isZolf = isZolfStream(header) ? 1 : 0;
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

// A file that cannot be opened describes no stream.
StreamDescription probeOpened(platform::File& file) noexcept
{
    StreamDescription description;
    try {
        if (file.isOpen())
            description = describe(parseStreamHeader(file));
    } catch (...) {
        description = StreamDescription{};
    }
    // Runs after the try block because both assignments above replace the whole description and
    // would clear the slots.
    fillOperations(description);
    return description;
}

} // namespace

StreamDescription probeStream(const std::filesystem::path& fileName) noexcept
{
    platform::File file(fileName);
    return probeOpened(file);
}

StreamDescription probeStream(std::shared_ptr<platform::ByteSource> source) noexcept
{
    platform::File file;
    // Whether this succeeded is judged by isOpen in probeOpened.
    file.open(std::move(source));
    return probeOpened(file);
}
