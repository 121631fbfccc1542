#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "stream/ireader.h"
#include "stream/stream_header.h"
#include "stream/super_frame_reader.h"
#include "superframe/decoder_parameters.h"

namespace zolf {

// Why no decoder could be opened for a file.
enum class OpenFault {
    none,
    cannotOpenFile,
    notZolfStream,
    unsupportedSampleWidth,
    zeroBlockAlign,
    zeroFramesPerSuperFrame,
    zeroSamplesPerFrame,
    zeroUpsampleFactor,
    zeroChannelCount,
    zeroDomainPositionDivisor,
    geometryTooLarge,
    outOfMemory,
    openingError,
};

std::string_view describeOpenFault(OpenFault fault);

// Decoders are refused when their storage would pass this many bytes: a
// file's words must not make the player allocate without bound.
constexpr std::uint64_t maxDecoderBytes = std::uint64_t{1} << 30;

// The construction values of a decoder of the stream at this factor, with
// stored samples of `bitsPerSample`.
ZOLFover::DecoderParameters decoderParametersFor(const StreamHeader& header, std::uint32_t upsampleFactor,
                                                 std::uint32_t bitsPerSample);

// Bytes of one output sample of the reader chosen for these widths, or 0
// when no reader exists for the stream's width.
std::uint32_t outputBytesPerSample(int bitsPerSample, int outputBits);

// Whether a decoder of these parameters can be built: no zero that the
// geometry divides by, every size within 32 bits and the storage within
// maxDecoderBytes.
OpenFault checkDecoderGeometry(const StreamHeader& header, const ZOLFover::DecoderParameters& parameters,
                               std::uint32_t outputBytes);

// Why a decoder of the stream of `header` could not be built at this factor
// with output samples of `outputBits` (none when it could), the stream's
// own width deciding the reader.
OpenFault checkDecoderAt(const StreamHeader& header, std::uint32_t upsampleFactor, int outputBits);

// The factors of factorsUpToDefaultRate at which checkDecoderAt lets a
// decoder be built, in rising order.
std::vector<std::uint32_t> renderableFactors(const StreamHeader& header, int outputBits);

// About how many bytes a decoder of these parameters allocates, at most
// maxDecoderBytes; 0 when checkDecoderGeometry refuses them.
std::uint64_t decoderStorageBytes(const StreamHeader& header, const ZOLFover::DecoderParameters& parameters,
                                  std::uint32_t outputBytes);

// A reader made for a stream, or why none could be.
template <typename Reader>
struct OpenedReader {
    std::unique_ptr<Reader> reader;
    OpenFault fault = OpenFault::none;
};

using OpenedDecoder = OpenedReader<IReader>;

// What openDecoder does, with the reason when it produces no decoder: the
// file is parsed afresh, and the reader chosen by `bitsPerSample` and
// `outputBits`. May throw std::bad_alloc.
OpenedDecoder openStreamDecoder(const std::filesystem::path& fileName, int upsampleFactor, int bitsPerSample,
                                int outputBits);

// The same for a stream read through `file`, which the decoder keeps and
// reads from its start.
OpenedDecoder openStreamDecoder(platform::File file, int upsampleFactor, int bitsPerSample, int outputBits);

// A reader by super-frame index of the stream of `header`, parsed from
// `file` before, which the reader keeps: its super-frames are those of this
// header, whatever the file holds by now. May throw std::bad_alloc.
OpenedReader<ISuperFrameReader> openSuperFrameReader(platform::File file, const StreamHeader& header,
                                                     std::uint32_t upsampleFactor, int outputBits);

} // namespace zolf
