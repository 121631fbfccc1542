#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "api_errors.h"
#include "stream_facts.h"
#include "zolf_handles.h"

namespace zolfcli {

// A ZOLF stream opened for decoding, with what its decoder delivers.
struct OpenedStream {
    StreamFacts facts;
    DecoderHandle decoder;
    zolf_stream_info info{};
    // Bytes of one output frame.
    std::int64_t frameBytes() const { return std::int64_t{info.channels} * (info.output_bits / 8); }
};

// Opens `file`'s decoder at the rate asked for, with --bits
// `requestedBits` (24 asks the decoder for 32) on `threads` threads (0:
// one per core). Throws the command's error when the file is no ZOLF
// stream or the decoder refuses.
OpenedStream openStream(const std::filesystem::path& file, const RateRequest& rate, std::optional<int> requestedBits,
                        unsigned threads);

// A super-frame that cannot be decoded, at which a read stopped.
struct BadSuperFrame {
    std::int64_t index = -1; // -1: none
    zolf_status status = ZOLF_OK;
    std::int64_t frames = 0; // its output frames, fewer for a last one cut at the recorded length
};

// Reads a stream in order into the caller's buffers, stopping at each
// super-frame that cannot be decoded so that the caller can say so and
// go on past it.
class StreamReader {
public:
    explicit StreamReader(OpenedStream& stream) : stream(stream) {}

    // Reads up to `frames` frames into `buffer`, as the output's samples;
    // fewer only at the end of the stream or just before a bad
    // super-frame, which `bad` then names (else its index is -1). Throws
    // an input error when the decoder fails for another reason.
    std::int64_t read(std::uint8_t* buffer, std::int64_t frames, BadSuperFrame& bad);
    // Moves the position past the bad super-frame.
    void skip(const BadSuperFrame& bad);
    std::int64_t position() const { return zolf_decoder_tell(stream.decoder.get()); }

private:
    OpenedStream& stream;
};

} // namespace zolfcli
