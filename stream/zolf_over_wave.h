#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/file.h"
#include "stream/ireader.h"
#include "stream/stream_header.h"
#include "superframe/azolf_over.h"

// The decoder of a ZOLF stream stored in a WAVE file: completes the
// super-frame decoder with the file access and the sample types, and serves
// the decoded PCM through IReader. In is the stored sample type, Out the
// produced one.
template <typename In, typename Out>
class ZOLFoverWAVE final : public ZOLFover::AZOLFover, public IReader {
public:
    ZOLFoverWAVE(StreamHeader header, const std::filesystem::path& fileName,
                 ZOLFover::DecoderParameters parameters);
    // Reads the stream through `file`, which it keeps; a file that is not
    // open leaves the decoder closed, as a name that cannot be opened does.
    ZOLFoverWAVE(StreamHeader header, platform::File file, ZOLFover::DecoderParameters parameters);
    ~ZOLFoverWAVE() override;

    std::int32_t read(std::uint8_t* destination, std::int32_t count) override;
    std::int32_t getTotalSamples() override;
    std::int32_t seek(std::int32_t position) override;
    ZOLFover::DecodeFault getLastFault() const override { return AZOLFover::getLastFault(); }

    bool isOpen() const { return fileHandle.isOpen(); }
    std::uint32_t getSuperFrameCount() const { return superFrameCount; }
    // The super-frame that the next decode reads.
    std::uint32_t getSuperFrameIndex() const;

protected:
    std::uint64_t compressedBytesLimit() const override;
    std::int64_t readSuperFrame(std::uint8_t* destination) override;
    std::int32_t readAnchorSamples(double* destination) override;
    std::uint32_t convertSamples(const std::uint8_t* source, std::uint32_t byteCount,
                                 double* destination) override;
    std::int64_t writeOutput(ZOLFover::IRawDataBuffer& decoded) override;

private:
    bool hasGeometry() const { return outputSamplesPerSuperFrame > 0; }
    std::int64_t currentSuperFrame() const { return samplePosition / outputSamplesPerSuperFrame; }
    bool moveTo(std::uint64_t position);
    // Where the current super-frame lies in the FIND body, and how much of
    // it is read; false, with the fault set, when it cannot be read.
    bool locateSuperFrame(std::uint64_t& start, std::uint64_t& size);
    std::int32_t bytesToDeliver() const;
    bool readMapEntry(std::uint64_t& entry);

    double clampHigh;
    double clampLow;
    std::int32_t inputScale = 1;
    // Positions are kept in 64 bits: a long stream at a high factor passes
    // 2^31 output samples, which IReader's 32-bit results saturate at.
    std::uint64_t totalOutputSamples = 0;
    std::uint32_t superFrameCount = 0;
    std::int64_t samplePosition = 0;
    std::uint32_t dataStart = 0;
    std::uint32_t mapStart = 0;
    std::uint32_t findStart = 0;
    std::int32_t outputSamplesPerSuperFrame = 0;
    std::int32_t baseSamplesPerSuperFrame = 0;
    std::int32_t outputBytesPerSuperFrame = 0;
    platform::File fileHandle;
    std::unique_ptr<std::uint8_t[]> pcmBuffer;
    std::int32_t pendingBytes = 0;
    std::int32_t deliveredBytes = 0; // of the super-frame in pcmBuffer
    std::uint64_t findSize = 0;
    std::unique_ptr<std::uint8_t[]> anchorBytes; // the raw data-chunk samples of one super-frame
};

extern template class ZOLFoverWAVE<unsigned char, unsigned char>;
extern template class ZOLFoverWAVE<short, short>;
extern template class ZOLFoverWAVE<short, int>;
extern template class ZOLFoverWAVE<int, int>;
