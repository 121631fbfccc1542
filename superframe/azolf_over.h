#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "superframe/channels_mixing.h"
#include "superframe/decode_fault.h"
#include "superframe/decoder_parameters.h"
#include "superframe/double_container.h"
#include "superframe/fractal_data_container_collection.h"
#include "superframe/raw_data_buffer.h"
#include "superframe/zolf_manager.h"

namespace ZOLFover {

// Abstract base of every stream decoder: owns all storage for one
// super-frame and decodes one from end to end. The steps that depend on the
// file and the sample types are supplied by the derived reader.
class AZOLFover {
public:
    explicit AZOLFover(const DecoderParameters& parameters);
    virtual ~AZOLFover();
    AZOLFover(const AZOLFover&) = delete;
    AZOLFover& operator=(const AZOLFover&) = delete;

    // 0 when a super-frame was decoded and written out; -1 when none could
    // be, with the reason in getLastFault(). The working storage is made at
    // the first super-frame whose codes fit the channels, so that a stream
    // that holds none (no whole super-frame, or spans too short for its
    // channel count) costs no more than its compressed bytes.
    int decodeSuperFrame();

    DecodeFault getLastFault() const { return lastFault; }
    const DecoderParameters& getParameters() const { return parameters; }

protected:
    // The most compressed bytes the source can deliver for any super-frame,
    // e.g. what a file holds from its FIND body on. The buffer handed to
    // readSuperFrame is no larger than this, nor than the largest
    // super-frame of the geometry.
    virtual std::uint64_t compressedBytesLimit() const { return largestSuperFrame; }
    // Reads the compressed bytes of the current super-frame into
    // `destination` and returns how many it delivered, or -1.
    virtual std::int64_t readSuperFrame(std::uint8_t* destination) = 0;
    // Reads the current super-frame's samples of the data chunk; 0 on failure.
    virtual std::int32_t readAnchorSamples(double* destination) = 0;
    // Converts byteCount / (bitsPerSample / 8) stored samples.
    virtual std::uint32_t convertSamples(const std::uint8_t* source, std::uint32_t byteCount,
                                         double* destination) = 0;
    // Quantizes and interleaves the decoded super-frame into the reader's
    // output; the result is not used.
    virtual std::int64_t writeOutput(IRawDataBuffer& decoded) = 0;

    // Lets readSuperFrame say why it failed.
    void setFault(DecodeFault fault) { lastFault = fault; }
    // The room in the buffer handed to readSuperFrame; the unpacking never
    // looks past it.
    std::uint32_t getDataBufferSize() const { return dataBufferSize; }

private:
    void allocateStorage();
    DecodeFault readCompressed(std::uint32_t& byteCount);
    DecodeFault unpackSuperFrame(const std::uint8_t* bytes, std::uint32_t byteCount);
    // Walks the codes of every channel in order, calling store(channel,
    // index, code, length) for each block, up to the first that does not
    // fit the super-frame or the channel's capacity.
    template <typename Store>
    DecodeFault walkCodes(const std::uint8_t*& p, const std::uint8_t* end, const Store& store) const;
    DecodeFault unpackCodes(const std::uint8_t*& p, const std::uint8_t* end);
    DecodeFault unpackOffsets(const std::uint8_t*& p, const std::uint8_t* end);
    DecodeFault unpackTransformBytes(const std::uint8_t*& p, const std::uint8_t* end, bool scales);
    void takeChannel0Offsets();

    std::unique_ptr<RawDataBuffer> rawBuffer;
    std::unique_ptr<IChannelsMixing> mixer;
    std::vector<std::uint8_t> compressed; // made at the first super-frame
    std::unique_ptr<ZOLFManager> manager;
    std::unique_ptr<FractalDataContainerCollection> fractalData;
    DecoderParameters parameters;
    std::unique_ptr<DoubleContainer> anchorSamples;

    std::uint32_t superFrameLength; // S = F x N x U output samples per channel
    std::uint32_t largestSuperFrame; // bytes the geometry allows one super-frame
    std::uint32_t dataBufferSize = 0;
    DecodeFault lastFault = DecodeFault::none;
};

} // namespace ZOLFover
