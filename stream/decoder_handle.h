#pragma once

#include <filesystem>
#include <memory>

#include "platform/byte_source.h"
#include "stream/decoder_factory.h"
#include "stream/ireader.h"
#include "superframe/decode_fault.h"

// The handle operations. None of them lets an exception out.

// Leaves a usable handle in *handle, or leaves *handle as it was when the
// file cannot be read, is not a complete ZOLF stream, has a sample width
// other than 8, 16 or 32 bits, or describes a geometry that cannot be
// decoded safely. Always returns 0.
int openDecoder(const std::filesystem::path& fileName, int upsampleFactor, int bitsPerSample,
                int outputBits, IReader** handle) noexcept;

// openDecoder for a stream read through `source` rather than a named file;
// the handle shares the source. A null source opens nothing.
int openSourceDecoder(std::shared_ptr<platform::ByteSource> source, int upsampleFactor, int bitsPerSample,
                      int outputBits, IReader** handle) noexcept;

// Length in milliseconds at `outputRate`; 0 for a null handle or a rate
// that is not positive.
int getLengthMs(IReader* handle, int outputRate) noexcept;

// Bytes copied, or -1 at the end of the stream, on a malformed super-frame,
// and on any failure inside the decoder.
int readDecoder(void* destination, int byteCount, IReader* handle) noexcept;

int seekDecoder(int samplePosition, IReader* handle) noexcept;

void closeDecoder(IReader* handle) noexcept;

namespace zolf {

// What the handle operations refused or failed at.
struct HandleFault {
    OpenFault refusal = OpenFault::none;                      // why openDecoder produced no decoder
    ZOLFover::DecodeFault failure = ZOLFover::DecodeFault::none; // why readDecoder returned -1
};

} // namespace zolf

// For a handle, why its last readDecoder returned -1 (no failure after a
// super-frame that decoded). For a null handle, why the calling thread's
// last openDecoder produced no decoder (no refusal after one that did):
// callers keep their handle variable null until it opens.
zolf::HandleFault lastHandleFault(IReader* handle) noexcept;
