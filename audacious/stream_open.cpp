/*
 * Opens a decoder on an Audacious file and gives up, one at a time, the parts of the choice that
 * the stream refuses. openStream turns the choice into decoder options, tries again with the rate
 * or the sample width cleared, and fixes the sample layout only after the decoder has reported
 * what it really delivers.
 */
#include "stream_open.h"

#include <libaudcore/audio.h>
#include <libaudcore/runtime.h>

#include "vfs_io.h"

namespace zolfaud {

namespace {

bool asksForRate(const zolf_decode_options& options) { return options.factor != 0 || options.rate != 0; }

// The refusals that a choice of rate can earn: a factor or rate the stream
// has not, one out of range, super-frames too large at that factor.
bool refusesTheRate(zolf_status status)
{
    // These codes lead to a retry only while asksForRate holds; with the default rate already in
    // use they end the opening.
    return status == ZOLF_ERROR_FACTOR || status == ZOLF_ERROR_INVALID_ARGUMENT || status == ZOLF_ERROR_TOO_LARGE;
}

zolf_decode_options optionsFor(const OutputChoice& choice, int threads)
{
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    if (choice.rate != 0)
        options.rate = choice.rate;
    else
        options.factor = choice.factor;
    options.threads = threads;
    // Only this choice narrows the decoder's output; the other two formats are obtained by the
    // read call that layoutFor picks.
    if (choice.format == SampleFormat::Integer16)
        options.output_bits = 16;
    return options;
}

SampleLayout layoutFor(SampleFormat format, const zolf_stream_info& info)
{
    switch (format) {
    case SampleFormat::Float:
        return {SampleRead::Float, FMT_FLOAT, 4, 0};
    case SampleFormat::Integer32:
        return {SampleRead::S32, FMT_S32_LE, 4, 0};
    case SampleFormat::Integer16:
        break;
    }
    // The width comes from the decoder, not from the choice: 16-bit asked of an 8-bit stream ends
    // as FMT_U8, whose silence is the unsigned midpoint 0x80.
    switch (info.output_bits) {
    case 8:
        return {SampleRead::Pcm, FMT_U8, 1, 0x80};
    case 16:
        return {SampleRead::Pcm, FMT_S16_LE, 2, 0};
    default:
        return {SampleRead::Pcm, FMT_S32_LE, 4, 0};
    }
}

} // namespace

OpenedStream openStream(VFSFile& file, const OutputChoice& choice, int threads, bool warn, std::string& error)
{
    OpenedStream stream;
    zolf_decode_options options = optionsFor(choice, threads);
    for (;;) {
        zolf_status status = ZOLF_OK;
        stream.decoder.reset(zolf_decoder_open_io(&vfsIo(), &file, &options, &status));
        if (stream.decoder)
            break;
        // Each fallback clears the very option its condition tests, so it runs once at most and
        // the loop ends after three openings or fewer.
        if (refusesTheRate(status) && asksForRate(options)) {
            if (warn)
                AUDWARN("%s: %s; playing at the highest rate up to %d Hz\n", file.filename(), zolf_last_error(),
                        ZOLF_DEFAULT_MAX_RATE);
            options.factor = 0;
            options.rate = 0;
        } else if (status == ZOLF_ERROR_OUTPUT_BITS && options.output_bits != 0) {
            options.output_bits = 0;
        } else {
            error = zolf_last_error();
            return stream;
        }
    }
    zolf_decoder_info(stream.decoder.get(), &stream.info);
    stream.layout = layoutFor(choice.format, stream.info);
    return stream;
}

} // namespace zolfaud
