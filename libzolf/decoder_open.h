#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/info_tags.h"

#include "decoding/parallel_decoder.h"
#include "platform/byte_source.h"
#include "stream/stream_header.h"
#include "libzolf/status_map.h"
#include "zolf/zolf.h"

namespace zolfapi {

// Why a stream could not be opened, with the status and one line for
// zolf_last_error.
class OpenFailure : public std::runtime_error {
public:
    // `complaint`: for a refused option, the end of `message` after it.
    OpenFailure(zolf_status status, const std::string& message, const std::string& complaint = {})
        : std::runtime_error(message), code(status), complaintText(complaint)
    {
    }
    zolf_status status() const { return code; }
    // Records the failure for zolf_last_error and returns its status.
    zolf_status record() const;

private:
    zolf_status code;
    std::string complaintText;
};

// Where a stream's bytes come from: a file by name or the caller's source.
struct StreamOrigin {
    std::string path;            // as the caller named it, for messages; when source is null
    std::filesystem::path file;  // that name as the system's
    std::shared_ptr<platform::ByteSource> source;
};

// A stream opened for decoding at the factor and width the options chose.
struct OpenedStream {
    StreamHeader header;
    std::vector<zolf::Tag> tags;
    std::uint32_t factor = 1;
    int outputBits = 0;
    std::unique_ptr<zolf::ParallelDecoder> decoders;
};

// Reads the stream's header, chooses the factor, width and threads the
// options ask for and opens the decoders. Throws OpenFailure.
OpenedStream openStream(const StreamOrigin& origin, const zolf_decode_options& options);

// The highest factor up to the default rate at which a decoder of the
// stream can be built, 0 when there is none.
std::uint32_t highestRenderableFactor(const StreamHeader& header, int outputBits);

} // namespace zolfapi
