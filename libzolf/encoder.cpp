// The encoding half of the C API: the caller's frames go through a bounded
// window to a thread of the encoder's own, which codes them as the CLI's
// encoder does and writes the stream as it goes.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "encoder/encode_error.h"
#include "encoder/encoder.h"
#include "libzolf/encode_plan.h"
#include "libzolf/output_targets.h"
#include "libzolf/push_source.h"
#include "libzolf/status_map.h"
#include "superframe/channels_mixing.h"
#include "zolf/zolf.h"

namespace {

using ZOLFencoding::EncodeError;

// Frames held between the caller and the coding thread.
constexpr std::uint64_t windowFrames = 1 << 16;

// Frames converted from float at a time.
constexpr std::int64_t floatBlockFrames = 4096;

} // namespace

// Two threads meet in this object. The caller's thread pushes frames through take() into `source`,
// while `worker` runs code(), which is given that same source and writes to `sink`. A failure on
// either side goes through failWith(), and the caller learns of it from its next write, from
// zolf_encoder_status or from zolf_encoder_finish.
struct zolf_encoder {
    explicit zolf_encoder(const zolfapi::EncodePlan& plan)
        : settings(plan.settings), source(plan.format, plan.layout.inputFrames, windowFrames), bits(plan.bits)
    {
    }

    ~zolf_encoder()
    {
        // The coding thread uses `source`, `sink`, `summary` and `mutex`, so it has to be joined
        // before the members are destroyed. Destroying a std::thread that is still joinable would
        // also end the process.
        stop();
    }

    void start(std::unique_ptr<ZOLFencoding::OutputSink> target)
    {
        // The sink is in place before the thread starts, because code() dereferences it without a
        // check or a lock.
        sink = std::move(target);
        worker = std::thread([this] { code(); });
    }

    // The coding thread: every failure is kept for the caller's thread.
    void code() noexcept
    {
        zolf_status status = ZOLF_OK;
        std::string message;
        // Nothing may escape from here: the function is noexcept and the bottom of a thread, so a
        // stray exception would terminate the program. std::bad_alloc derives from std::exception,
        // so its handler has to come before the general one to keep its own status.
        try {
            // The writer finishes the sink itself.
            summary = ZOLFencoding::encodeStream(source, settings, *sink,
                                                 [this](double fraction) { reportProgress(fraction); });
        } catch (const EncodeError& error) {
            status = zolfapi::statusOf(error);
            message = error.what();
        } catch (const std::bad_alloc&) {
            // The message stays empty here, and failWith() then puts the status's standard text in
            // its place.
            status = ZOLF_ERROR_OUT_OF_MEMORY;
        } catch (const std::exception& error) {
            status = ZOLF_ERROR_INTERNAL;
            message = error.what();
        } catch (...) {
            status = ZOLF_ERROR_INTERNAL;
        }
        if (status != ZOLF_OK)
            failWith(status, message);
    }

    // On the coding thread, outside the lock: the callback may take its time.
    void reportProgress(double fraction)
    {
        zolf_progress_callback callback = nullptr;
        void* user = nullptr;
        {
            // The pair is copied under one lock, so a callback is not matched with another call's
            // `user`. The lock ends with this block, which lets zolf_encoder_status answer while a
            // slow callback runs.
            std::lock_guard lock(mutex);
            callback = progress;
            user = progressUser;
        }
        if (callback != nullptr)
            callback(user, fraction);
    }

    void failWith(zolf_status status, const std::string& message)
    {
        {
            std::lock_guard lock(mutex);
            // The first failure stands. Stopping the source may make the coding thread fail in
            // turn, and that later error must not replace the reason the caller needs. After a
            // short write, for instance, ZOLF_ERROR_FRAME_COUNT stays, whatever the coding thread
            // reports afterwards.
            if (failure == ZOLF_OK) {
                failure = status;
                failureMessage = message.empty() ? zolf_status_string(status) : message;
            }
        }
        // These come after the failure is stored: a push() that returns false because of this stop
        // is followed by failed(), which must already find the reason.
        stopping = true;
        source.stop();
    }

    // The failure, recorded for this thread's zolf_last_error.
    zolf_status failed() const
    {
        std::lock_guard lock(mutex);
        return failure == ZOLF_OK ? ZOLF_OK : zolfapi::fail(failure, failureMessage);
    }

    // Ends the coding thread, whether it finished or not.
    void stop()
    {
        // zolf_encoder_finish calls stop() and the destructor calls it again; after the first join
        // the worker is no longer joinable and the second call does nothing.
        if (worker.joinable()) {
            // With frames still missing, the coding thread would wait for input that will not
            // come, so it is told to stop. Once the declared count is in, it is left to code what
            // the window still holds and to finish the output, and join() waits for that.
            if (written < source.frames()) {
                stopping = true;
                source.stop();
            }
            worker.join();
        }
    }

    // Returns `frames` when the whole piece was accepted and -1 otherwise; there is no partial
    // count. The caller must have ruled out a null pointer and a negative count, as usable() does.
    std::int64_t take(const std::int32_t* interleaved, std::int64_t frames)
    {
        if (failed() != ZOLF_OK)
            return -1;
        const auto count = static_cast<std::uint64_t>(frames);
        // Comparing with what remains avoids an overflow in `written + count`, and the subtraction
        // cannot wrap because `written` never passes source.frames(). With 29990 of 30000 frames
        // written, 10 remain, so a piece of 11 is refused whole.
        if (count > source.frames() - written) {
            failWith(ZOLF_ERROR_FRAME_COUNT, std::to_string(written + count) + " frames written to an encoder opened for " +
                                                 std::to_string(source.frames()));
            // failWith() only stores the failure in the encoder; this call records it for
            // zolf_last_error on the caller's thread.
            failed();
            return -1;
        }
        if (!source.push(interleaved, count)) {
            failed();
            return -1;
        }
        // Counted only after push() took the frames, so a refused piece does not move the total
        // that stop() and zolf_encoder_finish compare with the declared count.
        written += count;
        return frames;
    }

    // Before the first frame only, as the tags are.
    zolf_status setProgress(zolf_progress_callback callback, void* user)
    {
        if (written > 0)
            return zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT,
                                 "the progress callback is set before the first frame is written");
        // The coding thread has been running since the encoder was opened and reads this pair in
        // reportProgress(), so the lock is needed even before the first frame.
        std::lock_guard lock(mutex);
        progress = callback;
        progressUser = user;
        return ZOLF_OK;
    }

    // Before the first frame only, so that the coding thread, which reads
    // the tags once every frame is in, never meets them changing.
    zolf_status setTag(const char* name, const char* value)
    {
        if (written > 0)
            return zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "tags are set before the first frame is written");
        const auto id = zolf::infoTagIdForUserName(name);
        if (!id)
            return zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT,
                                 std::string("no tag named '") + name + "'; use " + zolf::infoTagNamesHint);
        // The change is made on a copy and measured there, so a tag that would push the encoded
        // list over the limit leaves the earlier tags as they were.
        std::vector<zolf::Tag> changed = source.format().tags;
        zolf::setInfoTag(changed, zolf::Tag{*id, value});
        if (zolf::encodeInfoList(changed).size() > zolf::maxInfoListBytes)
            return zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "the tags would take more than 64 KiB");
        source.setTags(std::move(changed));
        return ZOLF_OK;
    }

    ZOLFencoding::EncodeSettings settings;
    zolfapi::PushSource source;
    int bits;
    std::unique_ptr<ZOLFencoding::OutputSink> sink;
    // Does not own the sink, which `sink` keeps alive as long as the encoder. It stays null for
    // callback output, and zolf_encoder_finish then has no file to put in place.
    zolfapi::TemporaryFileSink* file = nullptr; // the sink, when it is a file
    std::thread worker;
    // Atomic because failWith() sets it from either thread. The sinks are constructed with it as
    // well.
    std::atomic<bool> stopping{false};
    // Frames accepted so far. Only the caller's thread touches it, so it needs no lock; above zero
    // it closes the time for setting tags and the progress callback.
    std::uint64_t written = 0;
    // Assigned by the coding thread without a lock, so it may be read only after stop() has joined
    // that thread.
    ZOLFencoding::EncodeSummary summary;

    // Shared with the coding thread.
    mutable std::mutex mutex;
    zolf_status failure = ZOLF_OK;
    std::string failureMessage;
    zolf_progress_callback progress = nullptr;
    void* progressUser = nullptr;
};

namespace {

// Opens an encoder whose sink `makeSink` builds; shared by both open calls.
template <typename MakeSink>
zolf_encoder* openEncoder(const zolf_audio_format* format, const zolf_encode_options* options, zolf_status* status,
                          const MakeSink& makeSink)
{
    // Refuses what cannot be coded now, not at the first write, and before
    // any output exists.
    zolfapi::EncodePlan plan;
    if (const zolf_status planned = zolfapi::planEncoding(format, options, plan); planned != ZOLF_OK) {
        zolfapi::report(status, planned);
        return nullptr;
    }
    std::unique_ptr<zolf_encoder> encoder;
    const zolf_status result = zolfapi::guarded([&] {
        // An EncodeError gets the status that names what was refused; whatever else is thrown
        // passes on to guarded().
        try {
            encoder = std::make_unique<zolf_encoder>(plan);
            // The sink is built here on the caller's thread, before the worker exists, so an
            // output that cannot be created is reported by the open call itself.
            encoder->start(makeSink(*encoder));
            return ZOLF_OK;
        } catch (const EncodeError& error) {
            return zolfapi::failWith(error);
        }
    });
    zolfapi::report(status, result);
    // Ownership passes to the caller, who ends it with zolf_encoder_finish or zolf_encoder_abort.
    // On failure the unique_ptr destroys the half-opened encoder.
    return result == ZOLF_OK ? encoder.release() : nullptr;
}

// Converts float or double frames a block at a time and hands them on.
template <typename Sample>
std::int64_t takeFloats(zolf_encoder* encoder, const Sample* interleaved, std::int64_t frames)
{
    const auto channels = static_cast<std::int64_t>(encoder->source.format().channels);
    // Sized for the largest block this call needs. For 10000 stereo frames that is 4096 * 2 = 8192
    // samples, used for blocks of 4096, 4096 and 1808 frames.
    std::vector<std::int32_t> block(static_cast<std::size_t>(std::min(frames, floatBlockFrames) * channels));
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = std::min(frames - done, floatBlockFrames);
        std::uint64_t clipped = 0;
        for (std::int64_t i = 0; i < n * channels; ++i)
            block[static_cast<std::size_t>(i)] =
                ZOLFencoding::fullScaleSample(interleaved[done * channels + i], encoder->bits, clipped);
        // Added before the frames are handed on: after the last of them the coding thread may
        // finish its summary at once, and a later count would miss it.
        encoder->source.addClipped(clipped);
        if (encoder->take(block.data(), n) < 0)
            return -1;
        done += n;
    }
    return frames;
}

bool usable(const zolf_encoder* encoder, const void* interleaved, std::int64_t frames)
{
    if (encoder == nullptr)
        return false;
    // A negative count has to be stopped here, since take() converts it to an unsigned number and
    // -1 would become 2^64 - 1.
    if (interleaved == nullptr || frames < 0) {
        zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT);
        return false;
    }
    return true;
}

template <typename Sample>
std::int64_t writeFloats(zolf_encoder* encoder, const Sample* interleaved, std::int64_t frames)
{
    if (!usable(encoder, interleaved, frames))
        return -1;
    std::int64_t result = -1;
    // The block buffer is allocated inside, and an exception must not cross the C interface.
    // `result` is then still -1.
    const zolf_status status = zolfapi::guarded([&] {
        result = takeFloats(encoder, interleaved, frames);
        return ZOLF_OK;
    });
    return status == ZOLF_OK ? result : -1;
}

// The mixer a decoder builds for the stream's words.
zolf_mixer mixerOf(const ZOLFencoding::StreamLayout& layout)
{
    switch (ZOLFover::mixerKindFor(ZOLFover::mixingSelectorFor(layout.mixingMode), layout.channelCount)) {
    case ZOLFover::MixerKind::lPlusR: return ZOLF_MIXER_L_PLUS_R;
    case ZOLFover::MixerKind::lMinusR: return ZOLF_MIXER_L_MINUS_R;
    case ZOLFover::MixerKind::none: break;
    }
    return ZOLF_MIXER_NONE;
}

void fillSummary(const zolf_encoder& encoder, zolf_encode_summary& out)
{
    const ZOLFencoding::EncodeSummary& s = encoder.summary;
    // Clears the caller's struct first, so that no field keeps an old value.
    out = zolf_encode_summary{};
    out.frames = static_cast<std::int64_t>(s.inputFrames);
    out.clipped_samples = static_cast<std::int64_t>(s.clippedSamples);
    out.super_frames = static_cast<std::int64_t>(s.layout.superFrames);
    out.file_bytes = static_cast<std::int64_t>(s.fileBytes);
    out.base_rate = static_cast<int>(s.layout.sampleRate);
    out.stream_bits = static_cast<int>(s.layout.bitsPerSample);
    out.threads = static_cast<int>(s.threads);
    out.mixer = mixerOf(s.layout);
    out.data_bytes = static_cast<std::int64_t>(s.dataBytes);
    out.find_bytes = static_cast<std::int64_t>(s.findBytes);
    out.fit_factor = static_cast<std::int64_t>(s.layout.fitFactor);
}

} // namespace

extern "C" {

zolf_encoder* zolf_encoder_open(const char* path, const zolf_audio_format* format, const zolf_encode_options* options,
                                zolf_status* status)
{
    if (path == nullptr) {
        zolfapi::report(status, zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "no file name given"));
        return nullptr;
    }
    return openEncoder(format, options, status, [&](zolf_encoder& encoder) {
        auto file = std::make_unique<zolfapi::TemporaryFileSink>(path, encoder.stopping);
        // The raw pointer is kept before ownership moves to `sink`, because putInPlace() is called
        // on the concrete type.
        encoder.file = file.get();
        return file;
    });
}

zolf_encoder* zolf_encoder_open_io(const zolf_output_io* io, void* user, const zolf_audio_format* format,
                                   const zolf_encode_options* options, zolf_status* status)
{
    if (io == nullptr || io->write == nullptr || io->seek == nullptr) {
        zolfapi::report(status, zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "the io lacks a write or seek callback"));
        return nullptr;
    }
    return openEncoder(format, options, status, [&](zolf_encoder& encoder) {
        return std::make_unique<zolfapi::CallbackSink>(*io, user, encoder.stopping);
    });
}

std::int64_t zolf_encoder_write_s32(zolf_encoder* encoder, const std::int32_t* interleaved, std::int64_t frames)
{
    if (!usable(encoder, interleaved, frames))
        return -1;
    return encoder->take(interleaved, frames);
}

std::int64_t zolf_encoder_write_float(zolf_encoder* encoder, const float* interleaved, std::int64_t frames)
{
    return writeFloats(encoder, interleaved, frames);
}

std::int64_t zolf_encoder_write_double(zolf_encoder* encoder, const double* interleaved, std::int64_t frames)
{
    return writeFloats(encoder, interleaved, frames);
}

int zolf_encoder_set_tag(zolf_encoder* encoder, const char* name, const char* value)
{
    if (encoder == nullptr || name == nullptr || value == nullptr) {
        zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "no encoder, tag name or value given");
        return -1;
    }
    const zolf_status status = zolfapi::guarded([&] { return encoder->setTag(name, value); });
    return status == ZOLF_OK ? 0 : -1;
}

int zolf_encoder_set_progress(zolf_encoder* encoder, zolf_progress_callback callback, void* user)
{
    if (encoder == nullptr) {
        zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "no encoder given");
        return -1;
    }
    const zolf_status status = zolfapi::guarded([&] { return encoder->setProgress(callback, user); });
    return status == ZOLF_OK ? 0 : -1;
}

zolf_status zolf_encoder_status(const zolf_encoder* encoder)
{
    if (encoder == nullptr)
        return ZOLF_ERROR_INVALID_ARGUMENT;
    // Taken because the coding thread may be storing a failure at this moment. Unlike failed(),
    // this leaves zolf_last_error alone, and ZOLF_OK does not mean that coding is complete.
    std::lock_guard lock(encoder->mutex);
    return encoder->failure;
}

zolf_status zolf_encoder_finish(zolf_encoder* encoder, zolf_encode_summary* summary)
{
    if (encoder == nullptr)
        return zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT);
    // Frees the encoder on each way out, failures included, so the caller must not use the handle
    // again after this call.
    const std::unique_ptr<zolf_encoder> owned(encoder);
    // Done before stop(), which would end the coding thread without giving this reason. If a
    // failure is already stored, failWith() keeps that one.
    if (encoder->written < encoder->source.frames())
        encoder->failWith(ZOLF_ERROR_FRAME_COUNT, std::to_string(encoder->written) + " of the " +
                                                      std::to_string(encoder->source.frames()) +
                                                      " frames the encoder was opened for were written");
    encoder->stop();
    zolf_status status = encoder->failed();
    // The file is put in place only after the worker has been joined and no failure was found, so
    // a failed encoding does not reach the target name.
    if (status == ZOLF_OK && encoder->file != nullptr)
        status = zolfapi::guarded([&] {
            try {
                encoder->file->putInPlace();
                return ZOLF_OK;
            } catch (const EncodeError& error) {
                return zolfapi::fail(ZOLF_ERROR_WRITE, error.what());
            }
        });
    if (status == ZOLF_OK && summary != nullptr)
        fillSummary(*encoder, *summary);
    return status;
}

void zolf_encoder_abort(zolf_encoder* encoder)
{
    if (encoder == nullptr)
        return;
    // Set here even when the declared frames are all in, a case in which stop() would let the
    // coding run to its end and the abort would wait for it.
    encoder->stopping = true;
    encoder->source.stop();
    delete encoder;
}

} // extern "C"
