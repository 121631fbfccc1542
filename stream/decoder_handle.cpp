#include "stream/decoder_handle.h"

#include "stream/decoder_factory.h"

// An allocation that fails leaves the caller without a decoder, as for any
// other stream that cannot be opened.
int openDecoder(const std::filesystem::path& fileName, int upsampleFactor, int bitsPerSample, int outputBits,
                IReader** handle) noexcept
{
    if (handle == nullptr)
        return 0;
    try {
        zolf::OpenedDecoder opened = zolf::openStreamDecoder(fileName, upsampleFactor, bitsPerSample, outputBits);
        if (opened.reader)
            *handle = opened.reader.release();
    } catch (...) {
    }
    return 0;
}

// The quotient is rounded to single precision before it is scaled: 52 923 528
// samples at 88 200 Hz give 600 039 ms, as players have always shown.
int getLengthMs(IReader* handle, int outputRate) noexcept
{
    if (handle == nullptr || outputRate <= 0)
        return 0;
    const std::int64_t samples = handle->getTotalSamples();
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

std::int64_t seekDecoder(std::int64_t samplePosition, IReader* handle) noexcept
{
    if (handle == nullptr)
        return 0;
    return handle->seek(samplePosition);
}

void closeDecoder(IReader* handle) noexcept
{
    delete handle;
}
