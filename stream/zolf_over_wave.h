#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/file.h"
#include "stream/ireader.h"
#include "stream/output_geometry.h"
#include "stream/stream_header.h"
#include "stream/super_frame_reader.h"
#include "superframe/azolf_over.h"

// The decoder of a ZOLF stream stored in a WAVE file: completes the
// super-frame decoder with the file access and the sample types. It decodes
// any super-frame by its index (ISuperFrameReader), and serves the decoded
// PCM in order through IReader. In is the stored sample type, Out the
// produced one.
template <typename In, typename Out>
class ZOLFoverWAVE final : public ZOLFover::AZOLFover, public IReader, public ISuperFrameReader {
public:
    ZOLFoverWAVE(StreamHeader header, const std::filesystem::path& fileName,
                 ZOLFover::DecoderParameters parameters);
    // Reads the stream through `file`, which it keeps; a file that is not
    // open leaves the decoder closed, as a name that cannot be opened does.
    ZOLFoverWAVE(StreamHeader header, platform::File file, ZOLFover::DecoderParameters parameters);
    ~ZOLFoverWAVE() override;

    const zolf::OutputGeometry& getOutputGeometry() const override { return geometry; }
    ZOLFover::DecodeFault decodeSuperFrameAt(std::uint64_t index, std::uint8_t* destination) noexcept override;

    std::int32_t read(std::uint8_t* destination, std::int32_t count) override;
    std::int64_t getTotalSamples() override;
    std::int64_t seek(std::int64_t position) override;
    ZOLFover::DecodeFault getLastFault() const override { return AZOLFover::getLastFault(); }

    bool isOpen() const { return fileHandle.isOpen(); }
    std::uint64_t getSuperFrameCount() const { return geometry.superFrameCount(); }
    // The super-frame that the next read decodes.
    std::uint64_t getSuperFrameIndex() const { return nextSuperFrame; }

protected:
    std::uint64_t compressedBytesLimit() const override;
    std::int64_t readSuperFrame(std::uint8_t* destination) override;
    std::int32_t readAnchorSamples(double* destination) override;
    std::uint32_t convertSamples(const std::uint8_t* source, std::uint32_t byteCount,
                                 double* destination) override;
    std::int64_t writeOutput(ZOLFover::IRawDataBuffer& decoded) override;

private:
    bool hasGeometry() const { return geometry.superFrameSamples() > 0; }
    // Decodes super-frame `index` into `destination`, or into pcmBuffer
    // when that is null.
    ZOLFover::DecodeFault decodeInto(std::uint64_t index, std::uint8_t* destination) noexcept;
    std::uint8_t* outputBuffer();
    bool moveTo(std::uint64_t position);
    // Where the super-frame being decoded lies in the FIND body, and how
    // much of it is read; false, with the fault set, when it cannot be read.
    bool locateSuperFrame(std::uint64_t& start, std::uint64_t& size);
    bool readMapEntry(std::uint64_t& entry);

    double clampHigh;
    double clampLow;
    std::int32_t inputScale = 1;
    zolf::OutputGeometry geometry; // none when the file is not open
    // Output samples per channel that IReader announces: the recorded
    // length, or every frame of the data chunk, decoded or not.
    std::uint64_t lengthSamples = 0;
    std::uint32_t baseSamplesPerSuperFrame = 0;
    std::uint32_t dataStart = 0;
    std::uint32_t mapStart = 0;
    std::uint32_t findStart = 0;
    std::uint64_t findSize = 0;
    platform::File fileHandle;
    std::unique_ptr<std::uint8_t[]> anchorBytes; // the raw data-chunk samples of one super-frame

    // The super-frame being decoded, and where its output goes.
    std::uint64_t decodingIndex = 0;
    std::uint8_t* outputTarget = nullptr;

    // What IReader serves: the super-frame it decodes next, and the
    // undelivered tail of the one in pcmBuffer.
    std::uint64_t nextSuperFrame = 0;
    std::unique_ptr<std::uint8_t[]> pcmBuffer;
    std::int32_t pendingBytes = 0;
    std::int32_t deliveredBytes = 0; // of the super-frame in pcmBuffer
};

extern template class ZOLFoverWAVE<unsigned char, unsigned char>;
extern template class ZOLFoverWAVE<short, short>;
extern template class ZOLFoverWAVE<short, int>;
extern template class ZOLFoverWAVE<int, int>;
