#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output_request.h"
#include "zolf/zolf.h"

namespace zolfweb {

// One decoder of a ZOLF stream, read in bytes of interleaved PCM.
class WebStream {
public:
    // Throws Refusal, with the command line's one-line reason and `name`
    // before it, when the file is not a ZOLF stream, the request does not
    // fit it or no decoder can be built.
    WebStream(const std::string& path, const std::string& name, const OutputRequest& request);

    // Bytes copied into `destination`, at most maxBytes (at least 1) and
    // never of two super-frames: as many whole frames as fit, or the rest
    // of a frame read in part, or, when not one frame fits, its first
    // bytes; 0 at the end of the stream. Throws Refusal naming the
    // super-frame that cannot be decoded, once the bytes before it have
    // been delivered; position() then tells where they end.
    int read(std::uint8_t* destination, int maxBytes);
    // Moves to output frame `frame`, held to 0 ... totalSamples, and
    // returns it: the next read starts exactly there.
    std::int64_t seek(std::int64_t frame);
    // The output frame the delivered bytes reach: the one after the last
    // frame delivered whole.
    std::int64_t position() const;

    // What the stream decodes to, as the script API's JSON object.
    std::string formatJson() const;

private:
    struct DecoderCloser {
        void operator()(zolf_decoder* decoder) const { zolf_decoder_close(decoder); }
    };

    // Copies what is left of a frame read in part.
    int takeCarried(std::uint8_t* destination, int maxBytes);
    std::int64_t framesLeftInSuperFrame() const;
    [[noreturn]] void refuseRead() const;

    std::string name;
    std::unique_ptr<zolf_decoder, DecoderCloser> decoder;
    zolf_stream_info info{};
    int bytesPerFrame = 0;
    // A frame read for a caller with room for less than one, and how much
    // of it is delivered.
    std::vector<std::uint8_t> carried;
    std::size_t carriedTaken = 0;
};

} // namespace zolfweb
