// zolf._zolf: libzolf's decoder and encoder as two small classes for the
// Python layer in zolf/__init__.py, which chooses dtypes, shapes and
// defaults. The GIL is released whenever libzolf works, so that decodes and
// encodes on different threads run at once; a stream read or written
// through a Python file object takes the GIL back in each callback.
//
// Copyright (c) The ZOLF authors. SPDX-License-Identifier: BSD-3-Clause
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <zolf/zolf.h>

namespace py = pybind11;

namespace {

// Samples converted through a scratch buffer at a time (float64 and int16
// reads, int16 and float64 writes): small enough to stay in the cache.
constexpr std::int64_t scratchFrames = 4096;

// zolf.Error, defined in zolf/_error.py. Held for the life of the process:
// a static py::object would be released after the interpreter is gone.
PyObject* errorType = nullptr;

// Raises zolf.Error with the library's one-line reason; `cause` (a Python
// exception a callback raised) becomes its __cause__.
[[noreturn]] void raiseError(zolf_status status, const std::string& message, std::int64_t superFrame = -1,
                             std::int64_t framesRead = 0, const py::object& cause = py::none())
{
    // Ctrl-C in a callback stays a KeyboardInterrupt, as do the other
    // exceptions that are not errors.
    if (!cause.is_none() && !PyObject_IsInstance(cause.ptr(), PyExc_Exception)) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(cause.ptr())), cause.ptr());
        throw py::error_already_set();
    }
    py::object error = py::reinterpret_borrow<py::object>(errorType)(
        message, py::arg("status") = py::cast(status),
        py::arg("super_frame") = superFrame < 0 ? py::object(py::none()) : py::object(py::int_(superFrame)),
        py::arg("frames_read") = framesRead);
    if (!cause.is_none())
        error.attr("__cause__") = cause;
    PyErr_SetObject(errorType, error.ptr());
    throw py::error_already_set();
}

// Interpreter shutdown. Python ends a thread that takes the GIL back once
// shutdown has begun by unwinding its stack from inside the call, which
// libzolf's threads (in a file object's callback) cannot survive. So zolf's
// atexit hook, which runs before that, raises `exiting`: from then on
// callbacks fail without touching Python, the hook waits for those already
// running, and a (daemon) thread coming to or back from libzolf, other
// than the one shutting down, waits for the process to end.
std::atomic<bool> exiting{false};
std::atomic<int> callbacksRunning{0};
std::atomic<std::thread::id> exitingThread{};

void abortLiveEncoders();

void onExit()
{
    exitingThread = std::this_thread::get_id();
    exiting = true;
    PyThreadState* state = PyEval_SaveThread();
    for (int waited = 0; callbacksRunning.load() > 0 && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    abortLiveEncoders();
    PyEval_RestoreThread(state);
}

bool otherThreadWhileExiting()
{
    return exiting.load() && std::this_thread::get_id() != exitingThread.load();
}

[[noreturn]] void waitForTheEnd()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(24));
}

// The GIL released for the life of the object, for libzolf to work; kept
// by the thread shutting down, whose callbacks no longer need it.
class WithoutGil {
public:
    WithoutGil()
    {
        if (!exiting.load()) {
            state = PyEval_SaveThread();
        } else if (otherThreadWhileExiting()) {
            PyEval_SaveThread();
            waitForTheEnd();
        }
    }
    // Not noexcept: a thread that checked just before shutdown began may
    // still be ended by Python in PyEval_RestoreThread, by an unwinding
    // that must be let through.
    ~WithoutGil() noexcept(false)
    {
        if (state == nullptr)
            return;
        if (otherThreadWhileExiting())
            waitForTheEnd();
        PyEval_RestoreThread(state);
    }
    WithoutGil(const WithoutGil&) = delete;
    WithoutGil& operator=(const WithoutGil&) = delete;

private:
    PyThreadState* state = nullptr;
};

// A callback's body run with the GIL, or `failure` once shutdown has begun.
template <typename T, typename Body>
T withGil(T failure, const Body& body)
{
    struct Counted {
        Counted() { ++callbacksRunning; }
        ~Counted() { --callbacksRunning; }
    } counted;
    if (exiting.load())
        return failure;
    py::gil_scoped_acquire gil;
    return body();
}

// What a failing call left in zolf_last_error(), read at once: the next
// call on this thread replaces it.
std::string lastError(zolf_status status)
{
    const std::string text = zolf_last_error();
    return text.empty() ? std::string(zolf_status_string(status)) : text;
}

// A Python binary file object behind libzolf's callbacks. Positions are
// counted from where the file stood when it was handed over, so that a
// stream embedded in a larger file reads as well. Every member is touched
// with the GIL held.
class PythonFile {
public:
    explicit PythonFile(py::object file) : file(std::move(file))
    {
        base = this->file.attr("tell")().cast<std::int64_t>();
        readinto = py::getattr(this->file, "readinto", py::none());
    }

    // The stream's size from the start position, for decoding; restores the
    // position it found.
    std::int64_t measureSize()
    {
        const std::int64_t end = file.attr("seek")(0, 2).cast<std::int64_t>();
        file.attr("seek")(base);
        return std::max<std::int64_t>(end - base, 0);
    }

    // Whether a callback met Ctrl-C (or another exception that is not an
    // error) that the library's call went on without.
    bool interrupted() const { return !pending.is_none() && !PyObject_IsInstance(pending.ptr(), PyExc_Exception); }

    // The first exception a callback raised since the last call to take();
    // later ones follow from it.
    py::object take()
    {
        py::object error = std::move(pending);
        pending = py::none();
        return error;
    }

    static std::int64_t read(void* user, void* buffer, std::int64_t bytes)
    {
        auto* self = static_cast<PythonFile*>(user);
        return self->guard<std::int64_t>(-1, [&] { return self->readAll(buffer, bytes); });
    }

    static int seek(void* user, std::int64_t offset)
    {
        auto* self = static_cast<PythonFile*>(user);
        return self->guard(-1, [&] {
            self->file.attr("seek")(self->base + offset);
            return 0;
        });
    }

    static std::int64_t size(void* user) { return static_cast<PythonFile*>(user)->streamSize; }

    static int write(void* user, const void* buffer, std::int64_t bytes)
    {
        auto* self = static_cast<PythonFile*>(user);
        return self->guard(-1, [&] { return self->writeAll(buffer, bytes); });
    }

    std::int64_t streamSize = -1;

private:
    // Runs a callback's body with the GIL: a Python exception is kept for
    // the caller of libzolf and becomes the callback's failure, so nothing
    // unwinds through the library.
    template <typename T, typename Body>
    T guard(T failure, const Body& body)
    {
        return withGil(failure, [&] { return guarded(failure, body); });
    }

    template <typename T, typename Body>
    T guarded(T failure, const Body& body)
    {
        try {
            return body();
        } catch (py::error_already_set& error) {
            if (pending.is_none())
                pending = error.value();
        } catch (const std::exception& error) {
            if (pending.is_none()) {
                PyObject* made = PyObject_CallFunction(PyExc_OSError, "s", error.what());
                if (made != nullptr)
                    pending = py::reinterpret_steal<py::object>(made);
                else
                    PyErr_Clear();
            }
        }
        return failure;
    }

    // libzolf reads fewer bytes than asked only at the end of the stream,
    // while a raw file may return fewer at any time: reads until `bytes` or
    // the end.
    std::int64_t readAll(void* buffer, std::int64_t bytes)
    {
        auto* out = static_cast<char*>(buffer);
        std::int64_t done = 0;
        while (done < bytes) {
            const std::int64_t got = readinto.is_none() ? readCopy(out + done, bytes - done) : readInto(out + done, bytes - done);
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }

    std::int64_t readInto(char* buffer, std::int64_t bytes)
    {
        py::memoryview view = py::memoryview::from_memory(buffer, static_cast<py::ssize_t>(bytes), false);
        py::object got;
        try {
            got = readinto(view);
        } catch (...) {
            view.attr("release")();
            throw;
        }
        // A file that kept the view must not reach the buffer once the
        // callback has returned.
        view.attr("release")();
        return checkedCount(got, bytes, "readinto");
    }

    std::int64_t readCopy(char* buffer, std::int64_t bytes)
    {
        py::object got = file.attr("read")(bytes);
        if (got.is_none())
            throw std::runtime_error("the file object has no data ready (non-blocking)");
        const py::buffer_info data = py::buffer(got).request();
        const std::int64_t n = static_cast<std::int64_t>(data.size * data.itemsize);
        if (n > bytes)
            throw std::runtime_error("the file object's read returned more bytes than asked");
        std::copy_n(static_cast<const char*>(data.ptr), n, buffer);
        return n;
    }

    int writeAll(const void* buffer, std::int64_t bytes)
    {
        const auto* in = static_cast<const char*>(buffer);
        std::int64_t done = 0;
        while (done < bytes) {
            py::memoryview view = py::memoryview::from_memory(in + done, static_cast<py::ssize_t>(bytes - done));
            py::object wrote;
            try {
                wrote = file.attr("write")(view);
            } catch (...) {
                view.attr("release")();
                throw;
            }
            view.attr("release")();
            // A raw file may take fewer bytes than it was given.
            const std::int64_t n = checkedCount(wrote, bytes - done, "write");
            if (n == 0)
                throw std::runtime_error("the file object's write took no bytes");
            done += n;
        }
        return 0;
    }

    static std::int64_t checkedCount(const py::object& got, std::int64_t most, const char* call)
    {
        if (got.is_none())
            throw std::runtime_error(std::string("the file object's ") + call + " has no data ready (non-blocking)");
        const std::int64_t n = got.cast<std::int64_t>();
        if (n < 0 || n > most)
            throw std::runtime_error(std::string("the file object's ") + call + " returned " + std::to_string(n) +
                                     " for " + std::to_string(most) + " bytes");
        return n;
    }

    py::object file;
    py::object readinto;
    py::object pending = py::none();
    std::int64_t base = 0;
};

constexpr zolf_io decodeCallbacks{PythonFile::read, PythonFile::seek, PythonFile::size};
constexpr zolf_output_io encodeCallbacks{PythonFile::write, PythonFile::seek};

// The outcome of a call made without the GIL, raised once it is back.
struct Failure {
    zolf_status status = ZOLF_OK;
    std::string message;
    std::int64_t superFrame = -1;
    std::int64_t framesRead = 0;
};

// What a Python file object's callbacks raised, as the cause of the error.
py::object causeOf(const std::unique_ptr<PythonFile>& file) { return file ? file->take() : py::object(py::none()); }

// Runs `body(failure)` on the handle guarded by `busy`, without the GIL
// (the library's threads may wait for it in a callback); raises what the
// body left in `failure`.
template <typename Mutex, typename Body>
void withoutGil(Mutex& busy, const std::unique_ptr<PythonFile>& file, const Body& body)
{
    Failure failure;
    {
        WithoutGil nogil;
        std::lock_guard<Mutex> lock(busy);
        body(failure);
    }
    if (failure.status != ZOLF_OK)
        raiseError(failure.status, failure.message, failure.superFrame, failure.framesRead, causeOf(file));
}

// Opens a decoder or an encoder on a path (bytes) or a Python file object:
// byPath(path, &status) or byFile(file, &status), called without the GIL.
// A file object read for decoding is measured first.
template <typename Handle, typename ByPath, typename ByFile>
Handle* openHandle(py::object source, std::unique_ptr<PythonFile>& file, bool measure, const ByPath& byPath,
                   const ByFile& byFile)
{
    std::string path;
    if (py::isinstance<py::bytes>(source)) {
        path = source.cast<std::string>();
        if (path.find('\0') != std::string::npos)
            throw py::value_error("the file name holds a NUL byte");
    } else {
        file = std::make_unique<PythonFile>(std::move(source));
        if (measure)
            file->streamSize = file->measureSize();
    }
    Handle* handle = nullptr;
    std::mutex unshared;
    withoutGil(unshared, file, [&](Failure& failure) {
        handle = file ? byFile(file.get(), &failure.status) : byPath(path.c_str(), &failure.status);
        if (handle == nullptr)
            failure.message = lastError(failure.status);
    });
    return handle;
}

// Left-justified 32-bit samples as numpy's dtypes hold them: full scale
// +-1.0 for floats (exact in float64), the top 16 bits for int16 (a shift
// right, as libsndfile narrows 32-bit samples).
inline void convert(const std::int32_t* in, double* out, std::size_t n)
{
    constexpr double scale = 1.0 / 2147483648.0;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] * scale;
}

inline void convert(const std::int32_t* in, std::int16_t* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::int16_t>(in[i] >> 16);
}

class Decoder {
public:
    // `factor` or `rate` (0 and 0: the library's default) as the options
    // take them: the library turns a rate into its factor.
    Decoder(py::object source, int factor, int rate, int outputBits, int threads)
    {
        zolf_decode_options options;
        zolf_decode_options_init(&options);
        options.factor = factor;
        options.rate = rate;
        options.output_bits = outputBits;
        options.threads = threads;
        decoder = openHandle<zolf_decoder>(
            std::move(source), file, true,
            [&](const char* path, zolf_status* status) { return zolf_decoder_open(path, &options, status); },
            [&](PythonFile* user, zolf_status* status) {
                return zolf_decoder_open_io(&decodeCallbacks, user, &options, status);
            });
        // The stream's tags are optional, so a read of them that failed
        // does not fail the open; a Ctrl-C met there still stops the program.
        if (file && file->interrupted()) {
            {
                WithoutGil nogil;
                zolf_decoder_close(decoder);
            }
            decoder = nullptr;
            raiseError(ZOLF_ERROR_READ, "interrupted", -1, 0, file->take());
        }
        zolf_decoder_info(decoder, &info);
    }

    ~Decoder()
    {
        WithoutGil nogil;
        std::lock_guard<std::mutex> lock(busy);
        zolf_decoder_close(decoder);
    }

    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    py::dict describe() const
    {
        py::dict d;
        d["base_rate"] = info.base_rate;
        d["output_rate"] = info.output_rate;
        d["factor"] = info.factor;
        d["max_factor"] = info.max_factor;
        d["channels"] = info.channels;
        d["stream_bits"] = info.stream_bits;
        d["output_bits"] = info.output_bits;
        d["mixer"] = info.mixer;
        d["frames"] = info.frames;
        d["super_frames"] = info.super_frames;
        d["frames_per_super_frame"] = info.frames_per_super_frame;
        d["padding_base_frames"] = info.padding_base_frames;
        d["undecoded_base_frames"] = info.undecoded_base_frames;
        d["recorded_frames"] = info.recorded_frames;
        d["recorded_rate"] = info.recorded_rate;
        d["duration"] = info.duration_seconds;
        py::dict tags;
        for (int i = 0; i < zolf_decoder_tag_count(decoder); ++i) {
            const char* name = nullptr;
            const char* value = zolf_decoder_tag(decoder, i, &name);
            tags[py::str(name)] = py::str(value);
        }
        d["tags"] = tags;
        return d;
    }

    // Fills `out`, (frames, channels) C-ordered, from the position on;
    // returns the frames read, fewer only at the end. A super-frame that
    // cannot be decoded raises zolf.Error with the frames read before it
    // (which are in `out`) and the position at its start.
    template <typename T>
    std::int64_t readInto(py::array_t<T, py::array::c_style> out)
    {
        if (out.ndim() != 2 || out.shape(1) != info.channels)
            throw py::value_error("the array must have the shape (frames, " + std::to_string(info.channels) + ")");
        T* data = out.mutable_data();
        const std::int64_t frames = out.shape(0);
        const auto channels = static_cast<std::size_t>(info.channels);
        std::int64_t done = 0;
        withoutGil(busy, file, [&](Failure& failure) {
            std::vector<std::int32_t> scratch;
            while (done < frames) {
                const std::int64_t got = readSome(data + static_cast<std::size_t>(done) * channels, frames - done, scratch);
                if (got < 0) {
                    failure.status = zolf_decoder_status(decoder);
                    failure.message = lastError(failure.status);
                    failure.superFrame = zolf_decoder_bad_super_frame(decoder);
                    failure.framesRead = done;
                    return;
                }
                if (got == 0)
                    return;
                done += got;
            }
        });
        return done;
    }

    void seek(std::int64_t frame)
    {
        withoutGil(busy, file, [&](Failure& failure) {
            if (zolf_decoder_seek(decoder, frame) != 0) {
                failure.status = zolf_decoder_status(decoder);
                failure.message = lastError(failure.status);
            }
        });
    }

    std::int64_t tell()
    {
        std::int64_t position = 0;
        withoutGil(busy, file, [&](Failure&) { position = zolf_decoder_tell(decoder); });
        return position;
    }

private:
    std::int64_t readSome(std::int32_t* at, std::int64_t frames, std::vector<std::int32_t>&)
    {
        return zolf_decoder_read_s32(decoder, at, frames);
    }

    std::int64_t readSome(float* at, std::int64_t frames, std::vector<std::int32_t>&)
    {
        return zolf_decoder_read_float(decoder, at, frames);
    }

    // Through left-justified samples, a scratch buffer at a time.
    template <typename T>
    std::int64_t readSome(T* at, std::int64_t frames, std::vector<std::int32_t>& scratch)
    {
        const auto channels = static_cast<std::size_t>(info.channels);
        scratch.resize(static_cast<std::size_t>(scratchFrames) * channels);
        const std::int64_t got = zolf_decoder_read_s32(decoder, scratch.data(), std::min(frames, scratchFrames));
        if (got > 0)
            convert(scratch.data(), at, static_cast<std::size_t>(got) * channels);
        return got;
    }

    zolf_decoder* decoder = nullptr;
    zolf_stream_info info{};
    std::unique_ptr<PythonFile> file;
    // One call into the handle at a time, should two Python threads share
    // a Decoder: libzolf's handles are not to be used at once.
    std::mutex busy;
};

// Left-justified 32 bits from what numpy hands over: int16 as v x 2^16;
// float64 rounded to `bits` and clipped as the library rounds float input,
// counting the clipped samples (NaN among them, taken as 0).
inline void toS32(const std::int16_t* in, std::int32_t* out, std::size_t n, int, std::int64_t&)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::int32_t>(in[i]) * 65536;
}

inline void toS32(const double* in, std::int32_t* out, std::size_t n, int bits, std::int64_t& clipped)
{
    const double scale = std::ldexp(1.0, bits - 1);
    const std::int64_t step = std::int64_t{1} << (32 - bits);
    for (std::size_t i = 0; i < n; ++i) {
        const double value = in[i];
        if (std::isnan(value)) {
            ++clipped;
            out[i] = 0;
            continue;
        }
        if (value > 1.0 || value < -1.0)
            ++clipped;
        const double nearest = std::clamp(std::round(value * scale), -scale, scale - 1.0);
        out[i] = static_cast<std::int32_t>(static_cast<std::int64_t>(nearest) * step);
    }
}

class Encoder {
public:
    Encoder(py::object target, int rate, int channels, int bits, std::int64_t frames, int quality, bool lossless,
            int baseRate, int threads)
        : bits(bits), channels(channels)
    {
        zolf_audio_format format{};
        format.rate = rate;
        format.channels = channels;
        format.bits = bits;
        format.frames = frames;
        zolf_encode_options options;
        zolf_encode_options_init(&options);
        options.quality = quality;
        options.lossless = lossless ? 1 : 0;
        options.base_rate = baseRate;
        options.threads = threads;
        encoder = openHandle<zolf_encoder>(
            std::move(target), file, false,
            [&](const char* path, zolf_status* status) { return zolf_encoder_open(path, &format, &options, status); },
            [&](PythonFile* user, zolf_status* status) {
                return zolf_encoder_open_io(&encodeCallbacks, user, &format, &options, status);
            });
        std::lock_guard<std::mutex> lock(liveLock());
        live().insert(this);
    }

    // At exit, the encoders a (daemon) thread left unfinished: each is
    // aborted once its thread is out of the library (within seconds: its
    // callbacks fail from now on), so that no temporary file stays behind.
    static void abortAll()
    {
        std::lock_guard<std::mutex> lock(liveLock());
        for (Encoder* open : live()) {
            std::unique_lock<std::timed_mutex> busy(open->busy, std::chrono::seconds(10));
            if (!busy.owns_lock())
                continue;
            zolf_encoder_abort(open->encoder);
            open->encoder = nullptr;
        }
    }

    ~Encoder()
    {
        abort();
        std::lock_guard<std::mutex> lock(liveLock());
        live().erase(this);
    }

    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Hands (frames, channels) C-ordered samples to the encoder.
    template <typename T>
    void write(py::array_t<T, py::array::c_style> in)
    {
        if (in.ndim() != 2 || in.shape(1) != channels)
            throw py::value_error("the array must have the shape (frames, " + std::to_string(channels) + ")");
        const T* data = in.data();
        const std::int64_t frames = in.shape(0);
        whileOpen([&](Failure& failure) {
            if (writeSome(data, frames) < 0) {
                failure.status = zolf_encoder_status(encoder);
                failure.message = lastError(failure.status);
            }
        });
    }

    // Before the first write: a tag the stream is stored with.
    void setTag(const std::string& name, const std::string& value)
    {
        if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos)
            throw py::value_error("a tag's name and value hold no NUL character");
        whileOpen([&](Failure& failure) {
            if (zolf_encoder_set_tag(encoder, name.c_str(), value.c_str()) != 0) {
                failure.status = ZOLF_ERROR_INVALID_ARGUMENT;
                failure.message = lastError(failure.status);
            }
        });
    }

    // Completes the stream (for a path, puts the file in place) and frees
    // the encoder whatever the outcome.
    py::dict finish()
    {
        zolf_encode_summary summary{};
        whileOpen([&](Failure& failure) {
            failure.status = zolf_encoder_finish(encoder, &summary);
            encoder = nullptr;
            if (failure.status != ZOLF_OK)
                failure.message = lastError(failure.status);
        });
        py::dict d;
        d["frames"] = summary.frames;
        d["clipped_samples"] = summary.clipped_samples + clipped;
        d["super_frames"] = summary.super_frames;
        d["file_bytes"] = summary.file_bytes;
        d["base_rate"] = summary.base_rate;
        d["stream_bits"] = summary.stream_bits;
        d["threads"] = summary.threads;
        return d;
    }

    // Stops coding and removes what was written to a path; nothing when
    // finished already.
    void abort()
    {
        WithoutGil nogil;
        std::lock_guard<std::timed_mutex> lock(busy);
        zolf_encoder_abort(encoder);
        encoder = nullptr;
    }

private:
    template <typename Body>
    void whileOpen(const Body& body)
    {
        withoutGil(busy, file, [&](Failure& failure) {
            if (encoder != nullptr) {
                body(failure);
                return;
            }
            failure.status = ZOLF_ERROR_INVALID_ARGUMENT;
            failure.message = "the encoder is finished";
        });
    }

    std::int64_t writeSome(const std::int32_t* data, std::int64_t frames)
    {
        return zolf_encoder_write_s32(encoder, data, frames);
    }

    std::int64_t writeSome(const float* data, std::int64_t frames)
    {
        return zolf_encoder_write_float(encoder, data, frames);
    }

    template <typename T>
    std::int64_t writeSome(const T* data, std::int64_t frames)
    {
        const auto perFrame = static_cast<std::size_t>(channels);
        std::vector<std::int32_t> scratch(static_cast<std::size_t>(std::min(frames, scratchFrames)) * perFrame);
        for (std::int64_t done = 0; done < frames;) {
            const std::int64_t n = std::min(frames - done, scratchFrames);
            toS32(data + static_cast<std::size_t>(done) * perFrame, scratch.data(), static_cast<std::size_t>(n) * perFrame,
                  bits, clipped);
            if (zolf_encoder_write_s32(encoder, scratch.data(), n) < 0)
                return -1;
            done += n;
        }
        return frames;
    }

    zolf_encoder* encoder = nullptr;
    int bits = 16;
    int channels = 1;
    std::int64_t clipped = 0;
    std::unique_ptr<PythonFile> file;
    std::timed_mutex busy;

    static std::mutex& liveLock()
    {
        static std::mutex lock;
        return lock;
    }

    static std::set<Encoder*>& live()
    {
        static std::set<Encoder*> encoders;
        return encoders;
    }
};

void abortLiveEncoders() { Encoder::abortAll(); }

template <typename T>
void bindRead(py::class_<Decoder>& c)
{
    c.def("read_into", &Decoder::readInto<T>, py::arg("out").noconvert());
}

template <typename T>
void bindWrite(py::class_<Encoder>& c)
{
    c.def("write", &Encoder::write<T>, py::arg("data").noconvert());
}

} // namespace

PYBIND11_MODULE(_zolf, m)
{
    m.doc() = "libzolf's C API for the zolf package; use the functions of zolf itself.";
    errorType = py::object(py::module_::import("zolf._error").attr("Error")).release().ptr();
    py::module_::import("atexit").attr("register")(py::cpp_function(onExit));

    m.def("library_version", [] { return std::string(zolf_version_string()); },
          "The version of the libzolf actually loaded.");
    m.def(
        "feature_names",
        [] {
            const unsigned features = zolf_features();
            py::list names;
            for (const auto& [bit, name] : {std::pair{ZOLF_FEATURE_DECODER, "decoder"},
                                            std::pair{ZOLF_FEATURE_ENCODER, "encoder"},
                                            std::pair{ZOLF_FEATURE_THREADS, "threads"}})
                if ((features & bit) != 0)
                    names.append(name);
            return names;
        },
        "The parts the libzolf actually loaded holds: decoder, encoder, threads.");
    m.def("status_string", [](int status) { return std::string(zolf_status_string(static_cast<zolf_status>(status))); },
          py::arg("status"), "The library's one-line reason for a status value.");

    // The values of zolf_status, under their names less ZOLF_ERROR_.
    py::enum_<zolf_status>(m, "Status", py::arithmetic(), "Why a libzolf call failed (zolf.Error.status).")
        .value("OK", ZOLF_OK)
        .value("INVALID_ARGUMENT", ZOLF_ERROR_INVALID_ARGUMENT)
        .value("FACTOR", ZOLF_ERROR_FACTOR)
        .value("OUTPUT_BITS", ZOLF_ERROR_OUTPUT_BITS)
        .value("SEEK", ZOLF_ERROR_SEEK)
        .value("NOT_BUILT", ZOLF_ERROR_NOT_BUILT)
        .value("CANNOT_OPEN", ZOLF_ERROR_CANNOT_OPEN)
        .value("NOT_ZOLF", ZOLF_ERROR_NOT_ZOLF)
        .value("SAMPLE_WIDTH", ZOLF_ERROR_SAMPLE_WIDTH)
        .value("ZERO_BLOCK_ALIGN", ZOLF_ERROR_ZERO_BLOCK_ALIGN)
        .value("ZERO_FRAMES_PER_SUPER_FRAME", ZOLF_ERROR_ZERO_FRAMES_PER_SUPER_FRAME)
        .value("ZERO_SAMPLES_PER_FRAME", ZOLF_ERROR_ZERO_SAMPLES_PER_FRAME)
        .value("ZERO_CHANNEL_COUNT", ZOLF_ERROR_ZERO_CHANNEL_COUNT)
        .value("ZERO_DOMAIN_POSITION_DIVISOR", ZOLF_ERROR_ZERO_DOMAIN_POSITION_DIVISOR)
        .value("ZERO_SAMPLE_RATE", ZOLF_ERROR_ZERO_SAMPLE_RATE)
        .value("TOO_LARGE", ZOLF_ERROR_TOO_LARGE)
        .value("OUT_OF_MEMORY", ZOLF_ERROR_OUT_OF_MEMORY)
        .value("INTERNAL", ZOLF_ERROR_INTERNAL)
        .value("READ", ZOLF_ERROR_READ)
        .value("MAP_SPAN_REVERSED", ZOLF_ERROR_MAP_SPAN_REVERSED)
        .value("ANCHOR_READ", ZOLF_ERROR_ANCHOR_READ)
        .value("CODES_PAST_DATA", ZOLF_ERROR_CODES_PAST_DATA)
        .value("BLOCKS_PAST_SUPER_FRAME", ZOLF_ERROR_BLOCKS_PAST_SUPER_FRAME)
        .value("TOO_MANY_BLOCKS", ZOLF_ERROR_TOO_MANY_BLOCKS)
        .value("OFFSETS_PAST_DATA", ZOLF_ERROR_OFFSETS_PAST_DATA)
        .value("DOMAIN_INDEXES_PAST_DATA", ZOLF_ERROR_DOMAIN_INDEXES_PAST_DATA)
        .value("SCALES_PAST_DATA", ZOLF_ERROR_SCALES_PAST_DATA)
        .value("BLOCKS_DO_NOT_TILE", ZOLF_ERROR_BLOCKS_DO_NOT_TILE)
        .value("DOMAIN_OUTSIDE_FRAME", ZOLF_ERROR_DOMAIN_OUTSIDE_FRAME)
        .value("UNREACHABLE", ZOLF_ERROR_UNREACHABLE)
        .value("ENCODE_INPUT", ZOLF_ERROR_ENCODE_INPUT)
        .value("ENCODE_SETTINGS", ZOLF_ERROR_ENCODE_SETTINGS)
        .value("WRITE", ZOLF_ERROR_WRITE)
        .value("FRAME_COUNT", ZOLF_ERROR_FRAME_COUNT)
        .value("BASE_RATE", ZOLF_ERROR_BASE_RATE)
        .value("FRAME_SIZE", ZOLF_ERROR_FRAME_SIZE);

    py::class_<Decoder> decoder(m, "_Decoder");
    decoder
        .def(py::init<py::object, int, int, int, int>(), py::arg("source"), py::arg("factor"), py::arg("rate"),
             py::arg("output_bits"), py::arg("threads"))
        .def("info", &Decoder::describe)
        .def("seek", &Decoder::seek, py::arg("frame"))
        .def("tell", &Decoder::tell);
    bindRead<std::int32_t>(decoder);
    bindRead<float>(decoder);
    bindRead<double>(decoder);
    bindRead<std::int16_t>(decoder);

    py::class_<Encoder> encoder(m, "_Encoder");
    encoder
        .def(py::init<py::object, int, int, int, std::int64_t, int, bool, int, int>(), py::arg("target"),
             py::arg("rate"), py::arg("channels"), py::arg("bits"), py::arg("frames"), py::arg("quality"),
             py::arg("lossless"), py::arg("base_rate"), py::arg("threads"))
        .def("set_tag", &Encoder::setTag, py::arg("name"), py::arg("value"))
        .def("finish", &Encoder::finish)
        .def("abort", &Encoder::abort);
    bindWrite<std::int32_t>(encoder);
    bindWrite<float>(encoder);
    bindWrite<double>(encoder);
    bindWrite<std::int16_t>(encoder);
}
