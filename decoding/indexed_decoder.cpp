/*
 * The public constructors end in the private one taking a platform::File, which asks
 * openSuperFrameReader for the reader that geometry() and decode() later use. A path is opened
 * directly, while a byte source first goes through fileOver. When no reader comes back the
 * constructor throws, so a constructed object starts with one.
 */
#include "decoding/indexed_decoder.h"

#include <string>
#include <utility>

namespace zolf {

// The fault is kept as a value beside its text in the message, so a catcher can branch on it.
DecoderRefused::DecoderRefused(OpenFault fault, std::uint32_t upsampleFactor)
    : std::runtime_error("cannot decode at factor " + std::to_string(upsampleFactor) + ": " +
                         std::string(describeOpenFault(fault))),
      refusal(fault)
{
}

IndexedDecoder::IndexedDecoder(const std::filesystem::path& file, const StreamHeader& header,
                               std::uint32_t upsampleFactor, int outputBits)
    : IndexedDecoder(platform::File(file), header, upsampleFactor, outputBits)
{
}

namespace {

platform::File fileOver(std::shared_ptr<platform::ByteSource> source)
{
    platform::File file;
    file.open(std::move(source));
    return file;
}

} // namespace

IndexedDecoder::IndexedDecoder(std::shared_ptr<platform::ByteSource> source, const StreamHeader& header,
                               std::uint32_t upsampleFactor, int outputBits)
    : IndexedDecoder(fileOver(std::move(source)), header, upsampleFactor, outputBits)
{
}

IndexedDecoder::IndexedDecoder(platform::File file, const StreamHeader& header, std::uint32_t upsampleFactor,
                               int outputBits)
{
    OpenedReader<ISuperFrameReader> opened = openSuperFrameReader(std::move(file), header, upsampleFactor, outputBits);
    if (!opened.reader)
        throw DecoderRefused(opened.fault, upsampleFactor);
    reader = std::move(opened.reader);
}

} // namespace zolf
