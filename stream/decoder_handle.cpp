#include "stream/decoder_handle.h"

#include <cstdint>
#include <new>
#include <utility>

#include "platform/file.h"

namespace {

// Each thread's own, as errno is: threads opening decoders side by side do
// not see each other's refusals.
thread_local zolf::OpenFault lastRefusal = zolf::OpenFault::none;

// An allocation that fails leaves the caller without a decoder, as for any
// other stream that cannot be opened.
template <typename OpenFile>
void openHandle(OpenFile openFile, int upsampleFactor, int bitsPerSample, int outputBits, IReader** handle) noexcept
{
    if (handle == nullptr)
        return;
    try {
        zolf::OpenedDecoder opened = zolf::openStreamDecoder(openFile(), upsampleFactor, bitsPerSample, outputBits);
        lastRefusal = opened.fault;
        if (opened.reader)
            *handle = opened.reader.release();
    } catch (const std::bad_alloc&) {
        lastRefusal = zolf::OpenFault::outOfMemory;
    } catch (...) {
        lastRefusal = zolf::OpenFault::openingError;
    }
}

} // namespace

int openDecoder(const std::filesystem::path& fileName, int upsampleFactor, int bitsPerSample, int outputBits,
                IReader** handle) noexcept
{
    openHandle([&] { return platform::File(fileName); }, upsampleFactor, bitsPerSample, outputBits, handle);
    return 0;
}

int openSourceDecoder(std::shared_ptr<platform::ByteSource> source, int upsampleFactor, int bitsPerSample,
                      int outputBits, IReader** handle) noexcept
{
    const auto openFile = [&] {
        platform::File file;
        file.open(std::move(source));
        return file;
    };
    openHandle(openFile, upsampleFactor, bitsPerSample, outputBits, handle);
    return 0;
}

// The quotient is rounded to single precision before it is scaled: 52 923 528
// samples at 88 200 Hz give 600 039 ms, as players have always shown.
int getLengthMs(IReader* handle, int outputRate) noexcept
{
    if (handle == nullptr || outputRate <= 0)
        return 0;
    const int samples = handle->getTotalSamples();
    const float seconds = static_cast<float>(static_cast<double>(samples) / static_cast<double>(outputRate));
    const double milliseconds = static_cast<double>(seconds) * 1000.0;
    if (milliseconds >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int>(milliseconds);
}

int readDecoder(void* destination, int byteCount, IReader* handle) noexcept
{
    if (handle == nullptr)
        return -1;
    try {
        return handle->read(static_cast<std::uint8_t*>(destination), byteCount);
    } catch (...) {
        return -1;
    }
}

int seekDecoder(int samplePosition, IReader* handle) noexcept
{
    if (handle == nullptr)
        return 0;
    return handle->seek(samplePosition);
}

void closeDecoder(IReader* handle) noexcept
{
    delete handle;
}

zolf::HandleFault lastHandleFault(IReader* handle) noexcept
{
    zolf::HandleFault fault;
    if (handle == nullptr) {
        fault.refusal = lastRefusal;
        return fault;
    }
    try {
        fault.failure = handle->getLastFault();
    } catch (...) {
        fault.failure = ZOLFover::DecodeFault::decodingError;
    }
    return fault;
}
