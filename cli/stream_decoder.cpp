/*
 * Opens a stream through the zolf C API and reads it as PCM, turning failures into the command's
 * errors. openStream() gathers the facts first, since a refusal is explained with them, then fills
 * the info that the reader computes sizes from. When read() reports a bad super-frame, the caller
 * hands that record to skip() before reading on.
 */
#include "stream_decoder.h"

#include <algorithm>

#include "file_names.h"

namespace zolfcli {

OpenedStream openStream(const std::filesystem::path& file, const RateRequest& rate, std::optional<int> requestedBits,
                        unsigned threads)
{
    OpenedStream stream{inspectZolfStream(file), nullptr, {}};
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    // The command line takes both within 1 ... INT32_MAX.
    if (rate.factor)
        options.factor = static_cast<int>(*rate.factor);
    if (rate.rate)
        options.rate = static_cast<int>(*rate.rate);
    if (requestedBits)
        options.output_bits = *requestedBits == 16 ? 16 : 32;
    options.threads = static_cast<int>(threads);
    zolf_status status = ZOLF_OK;
    stream.decoder.reset(zolf_decoder_open(utf8Name(file).c_str(), &options, &status));
    if (!stream.decoder)
        throw decoderRefusal(status, stream.facts, rate, requestedBits);
    zolf_decoder_info(stream.decoder.get(), &stream.info);
    return stream;
}

std::int64_t StreamReader::read(std::uint8_t* buffer, std::int64_t frames, BadSuperFrame& bad)
{
    bad = BadSuperFrame{};
    std::int64_t done = 0;
    while (done < frames) {
        // Counts are in frames but the buffer is in bytes: with 2 channels at 16 bits, 100 frames
        // done move it by 400.
        const std::int64_t got =
            zolf_decoder_read_pcm(stream.decoder.get(), buffer + done * stream.frameBytes(), frames - done);
        if (got == 0)
            break;
        if (got > 0) {
            done += got;
            continue;
        }
        const std::int64_t index = zolf_decoder_bad_super_frame(stream.decoder.get());
        // A negative index means the failure belongs to no super-frame, so there is nothing to
        // skip past.
        if (index < 0)
            throw inputError(displayName(stream.facts.file) + ": " + zolf_last_error());
        const zolf_stream_info& info = stream.info;
        bad.index = index;
        bad.status = zolf_decoder_status(stream.decoder.get());
        // The last super-frame may be short: of 2500 frames in super-frames of 1000, index 2 holds
        // 500.
        bad.frames = std::min(info.frames_per_super_frame, info.frames - index * info.frames_per_super_frame);
        break;
    }
    return done;
}

void StreamReader::skip(const BadSuperFrame& bad)
{
    const zolf_stream_info& info = stream.info;
    // With those same numbers, skipping index 2 seeks to 2500, the end, and not to 3000.
    const std::int64_t next = std::min(info.frames, (bad.index + 1) * info.frames_per_super_frame);
    if (zolf_decoder_seek(stream.decoder.get(), next) != 0)
        throw inputError(displayName(stream.facts.file) + ": " + zolf_last_error());
}

} // namespace zolfcli
