// The decoding half of the C API: zolf_decoder_* over the core's threaded
// decoder.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libzolf/decoder_open.h"
#include "libzolf/frame_reader.h"
#include "libzolf/io_byte_sources.h"
#include "libzolf/named_tags.h"
#include "libzolf/names.h"
#include "libzolf/sample_conversion.h"
#include "libzolf/status_map.h"
#include "libzolf/utf8_path.h"
#include "stream/true_length.h"
#include "zolf/zolf.h"

// What a C caller holds as an opaque handle: one opened stream with the facts fixed at open and
// the reader that moves through it. The open calls build it from an OpenedStream, the read, seek
// and tell calls work through `reader`, and the info and tag calls answer from the stored fields
// and the reader's geometry. It owns all of these until zolf_decoder_close deletes it.
struct zolf_decoder {
    zolf_decoder(zolfapi::OpenedStream opened)
        : header(opened.header), tags(zolfapi::namedTags(std::move(opened.tags))), reader(std::move(opened.decoders))
    {
        // Only `tags` and `decoders` were moved out of `opened`, so its plain fields can still be
        // read here.
        factor = opened.factor;
        outputBits = opened.outputBits;
    }

    StreamHeader header;
    std::vector<zolfapi::NamedTag> tags;
    std::uint32_t factor = 1;
    // Width of one output sample in bits; readFrames divides it by 8 to step through the reader's
    // bytes.
    int outputBits = 0;
    zolfapi::FrameReader reader;
};

namespace {

// Puts together two views of the stream: the reader's geometry gives rates and lengths as
// delivered, the header gives them as stored. Fields with `base` in their name therefore don't
// count in the same unit as `frames` when the factor is above 1.
void describe(const zolf_decoder& decoder, zolf_stream_info& info)
{
    const zolf::OutputGeometry& stream = decoder.reader.geometry();
    const zolf::StreamLength length = zolf::streamLength(decoder.header);
    // Clears whatever the caller left in the struct, so no old value survives in a field not set
    // below.
    info = zolf_stream_info{};
    info.base_rate = static_cast<int>(decoder.header.sampleRate);
    info.output_rate = static_cast<int>(stream.sampleRate());
    info.factor = static_cast<int>(decoder.factor);
    info.channels = stream.channels();
    info.stream_bits = decoder.header.bitsPerSample;
    info.output_bits = decoder.outputBits;
    info.mixer = zolfapi::mixerOf(decoder.header);
    // Depends on the chosen output width as well as on the header, so the same file may report
    // another value when opened with other options.
    info.max_factor = static_cast<int>(zolfapi::highestRenderableFactor(decoder.header, decoder.outputBits));
    info.frames = static_cast<std::int64_t>(stream.totalSamples());
    info.super_frames = static_cast<std::int64_t>(stream.superFrameCount());
    info.frames_per_super_frame = static_cast<std::int64_t>(stream.superFrameSamples());
    info.padding_base_frames = static_cast<std::int64_t>(length.paddingSamples);
    info.undecoded_base_frames = static_cast<std::int64_t>(length.undecodedSamples);
    info.recorded_frames = static_cast<std::int64_t>(decoder.header.trueLength.frames);
    info.recorded_rate = static_cast<int>(decoder.header.trueLength.rate);
    info.duration_seconds = zolf::durationSeconds(length);
}

// Shared end of both open calls. The caller owns the returned decoder; on failure it is null and
// the reason goes out through `status`.
zolf_decoder* open(const zolfapi::StreamOrigin& origin, const zolf_decode_options* options, zolf_status* status)
{
    zolf_decode_options defaults;
    zolf_decode_options_init(&defaults);
    zolf_decoder* decoder = nullptr;
    const zolf_status result = zolfapi::guarded([&] {
        // Caught inside the guarded call so that an OpenFailure yields the status it carries
        // itself; other exceptions are left to `guarded`.
        try {
            // The pointer is assigned only once construction has finished, so a throw on the way
            // leaves it null.
            decoder = new zolf_decoder(zolfapi::openStream(origin, options != nullptr ? *options : defaults));
            return ZOLF_OK;
        } catch (const zolfapi::OpenFailure& failure) {
            return failure.record();
        }
    });
    zolfapi::report(status, result);
    return decoder;
}

// One read call: the frames the caller asked for, converted by `convert`
// from the decoder's bytes into the caller's buffer.
template <typename Convert>
std::int64_t readFrames(zolf_decoder* decoder, const void* destination, std::int64_t frames, const Convert& convert)
{
    // A null decoder gives a bare -1, while bad arguments on a real one also record an error.
    if (decoder == nullptr)
        return -1;
    // `destination` is only tested here; the writing is done by `convert`, which holds the typed
    // pointer. Zero frames is a valid request.
    if (destination == nullptr || frames < 0) {
        zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT);
        return -1;
    }
    // Stays -1 if the read throws before it returns a count.
    std::int64_t result = -1;
    const zolf_status status = zolfapi::guarded([&] {
        const int bytes = decoder->outputBits / 8;
        const auto channels = static_cast<std::uint64_t>(decoder->reader.geometry().channels());
        // The reader hands over its output in pieces, with offset and count in frames; `convert`
        // wants interleaved samples. For stereo, a piece at frame 100 of 50 frames becomes sample
        // 200, 100 samples long.
        result = decoder->reader.read(static_cast<std::uint64_t>(frames),
                                      [&](const std::uint8_t* raw, std::uint64_t offset, std::uint64_t count) {
                                          convert(raw, bytes, offset * channels, count * channels);
                                      });
        // OK here means only that nothing was thrown; a negative count from the reader still
        // reaches the caller through `result`.
        return ZOLF_OK;
    });
    return status == ZOLF_OK ? result : -1;
}

} // namespace

extern "C" {

void zolf_decode_options_init(zolf_decode_options* options)
{
    if (options != nullptr)
        *options = zolf_decode_options{};
}

zolf_decoder* zolf_decoder_open(const char* path, const zolf_decode_options* options, zolf_status* status)
{
    if (path == nullptr) {
        zolfapi::report(status, zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "no file name given"));
        return nullptr;
    }
    zolfapi::StreamOrigin origin;
    // Copying the name can throw, and no exception may cross into a C caller, so this step is
    // guarded as well.
    const zolf_status named = zolfapi::guarded([&] {
        origin.path = path;
        const auto file = zolfapi::pathFromUtf8(origin.path);
        if (!file)
            return zolfapi::fail(ZOLF_ERROR_CANNOT_OPEN, origin.path + ": the name is not UTF-8");
        origin.file = *file;
        return ZOLF_OK;
    });
    if (named != ZOLF_OK) {
        zolfapi::report(status, named);
        return nullptr;
    }
    return open(origin, options, status);
}

zolf_decoder* zolf_decoder_open_io(const zolf_io* io, void* user, const zolf_decode_options* options,
                                   zolf_status* status)
{
    // Must come before `*io` is used below.
    if (!zolfapi::isComplete(io)) {
        zolfapi::report(status, zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "the io lacks a read, seek or size callback"));
        return nullptr;
    }
    zolfapi::StreamOrigin origin;
    const zolf_status made = zolfapi::guarded([&] {
        // `user` is handed on as a bare pointer, so what it points to has to outlive the decoder
        // that reads through it.
        origin.source = std::make_shared<zolfapi::CallbackByteSource>(*io, user);
        return ZOLF_OK;
    });
    if (made != ZOLF_OK) {
        zolfapi::report(status, made);
        return nullptr;
    }
    return open(origin, options, status);
}

int zolf_decoder_info(const zolf_decoder* decoder, zolf_stream_info* info)
{
    if (decoder == nullptr || info == nullptr)
        return -1;
    describe(*decoder, *info);
    return 0;
}

std::int64_t zolf_decoder_read_s32(zolf_decoder* decoder, std::int32_t* interleaved, std::int64_t frames)
{
    return readFrames(decoder, interleaved, frames,
                      [&](const std::uint8_t* raw, int bytes, std::uint64_t at, std::uint64_t samples) {
                          // `at` counts samples, not bytes, so it can be added to the typed
                          // pointer directly.
                          zolfapi::widenToS32(raw, bytes, interleaved + at, samples);
                      });
}

std::int64_t zolf_decoder_read_float(zolf_decoder* decoder, float* interleaved, std::int64_t frames)
{
    return readFrames(decoder, interleaved, frames,
                      [&](const std::uint8_t* raw, int bytes, std::uint64_t at, std::uint64_t samples) {
                          zolfapi::widenToFloat(raw, bytes, interleaved + at, samples);
                      });
}

std::int64_t zolf_decoder_read_pcm(zolf_decoder* decoder, void* interleaved, std::int64_t frames)
{
    auto* out = static_cast<std::uint8_t*>(interleaved);
    return readFrames(decoder, interleaved, frames,
                      [&](const std::uint8_t* raw, int bytes, std::uint64_t at, std::uint64_t samples) {
                          // Copies samples at their own width, so positions are scaled to bytes:
                          // at 24 bits, sample 200 starts at byte 600 and 100 samples take 300
                          // bytes.
                          std::memcpy(out + at * static_cast<std::uint64_t>(bytes), raw,
                                      static_cast<std::size_t>(samples * static_cast<std::uint64_t>(bytes)));
                      });
}

// `frame` counts output frames, as `frames_per_super_frame` does: to go on after bad super-frame 2
// of a stream with 1000 frames in each, seek to 3000.
int zolf_decoder_seek(zolf_decoder* decoder, std::int64_t frame)
{
    if (decoder == nullptr)
        return -1;
    return decoder->reader.seek(frame) ? 0 : -1;
}

std::int64_t zolf_decoder_tell(const zolf_decoder* decoder)
{
    return decoder == nullptr ? -1 : static_cast<std::int64_t>(decoder->reader.position());
}

zolf_status zolf_decoder_status(const zolf_decoder* decoder)
{
    return decoder == nullptr ? ZOLF_ERROR_INVALID_ARGUMENT : decoder->reader.status();
}

// Negative when there is no super-frame to blame, which callers use to tell a damaged stream from
// another failure; a null decoder gives the same answer.
std::int64_t zolf_decoder_bad_super_frame(const zolf_decoder* decoder)
{
    return decoder == nullptr ? -1 : decoder->reader.badSuperFrame();
}

// -1 for a null decoder keeps that case apart from a stream without tags, which gives 0.
int zolf_decoder_tag_count(const zolf_decoder* decoder)
{
    return decoder == nullptr ? -1 : static_cast<int>(decoder->tags.size());
}

const char* zolf_decoder_tag(const zolf_decoder* decoder, int index, const char** name)
{
    return decoder == nullptr ? nullptr : zolfapi::tagAt(decoder->tags, index, name);
}

// Null is accepted, since deleting a null pointer does nothing; a caller may close the result of a
// failed open.
void zolf_decoder_close(zolf_decoder* decoder) { delete decoder; }

} // extern "C"
