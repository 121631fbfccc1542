#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zolftest {

using Bytes = std::vector<std::uint8_t>;

// One block of a channel's super-frame, before packing.
struct BlockFields {
    bool flat = true;
    unsigned exponent = 0;        // length 2^exponent base-rate samples; flat codes take 0..127
    std::uint32_t domainIndex = 0; // 11 bits
    bool reversed = false;
    bool negative = false;
    std::uint8_t scaleByte = 0;    // magnitude in 255ths
    std::int32_t offset = 0;       // stored for channels 1 and up only
};

BlockFields flatBlock(unsigned exponent, std::int32_t offset = 0);
// `scale` in 255ths, its sign giving the sign bit.
BlockFields transformedBlock(unsigned exponent, std::uint32_t domainIndex, int scale, bool reversed = false,
                           std::int32_t offset = 0);

// The code byte of a block.
std::uint8_t codeOf(const BlockFields& block);

// The four sections of one compressed super-frame: codes of every channel,
// stored offsets of channels 1 and up, domain-index bytes, scale bytes.
Bytes packSuperFrame(const std::vector<std::vector<BlockFields>>& channels, unsigned bitsPerSample);

// A whole ZOLF file, laid out by the format's placement rules: the ZOLF
// header at dataStart + dataSize - 1, MAP right after the eight words, FIND
// right after the MAP body, MAP entries counted from the FIND body.
struct ZolfFileLayout {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    std::optional<std::uint16_t> blockAlign; // default channels x bytes per sample
    std::uint32_t fmtExtraBytes = 0;         // a fmt chunk of 16 + this many bytes

    std::uint32_t word0 = 0;
    std::uint32_t framesPerSuperFrame = 1;
    std::uint32_t samplesPerFrame = 8;
    std::uint32_t word3 = 0;
    std::uint32_t domainPositionDivisor = 1;
    std::uint32_t channelCount = 1;
    std::uint32_t mixingMode = 2;
    std::uint32_t word7 = 0;

    std::vector<std::int32_t> anchors; // the data chunk's samples, stored at bitsPerSample
    std::vector<Bytes> superFrames;

    // Deviations for tests of the walk.
    std::uint32_t zolfHeaderDelay = 0;        // bytes between the rule's place and the ZOLF header
    std::uint32_t zolfSize = 32;
    std::optional<std::uint32_t> dataSize;    // default: anchor bytes + 1
    std::optional<std::vector<std::uint64_t>> mapEntries; // default: the super-frames back to back
    std::optional<std::uint32_t> findSize;    // default: the super-frames' total
    Bytes trailing;                           // appended after the FIND body
};

Bytes buildZolfFile(const ZolfFileLayout& fixture);

// A plain PCM WAVE file whose data chunk runs to the end of the file.
Bytes buildPlainWave(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                     const Bytes& samples, std::uint16_t formatTag = 1, std::uint32_t fmtExtraBytes = 0);

// A path for `name` that belongs to the running test: in a directory of this
// test process's own (so that runs side by side, or files a killed run left
// behind, never meet), prefixed with the test's name.
std::filesystem::path tempPath(const std::string& name);

// Writes bytes to a fresh file at tempPath(name) and returns its path.
std::filesystem::path writeTempFile(const Bytes& bytes, const std::string& name);

// Little-endian helpers for building fixtures by hand.
void appendU16(Bytes& out, std::uint32_t value);
void appendU32(Bytes& out, std::uint32_t value);
void appendU64(Bytes& out, std::uint64_t value);
void appendId(Bytes& out, const char (&id)[5]);
void appendSample(Bytes& out, std::int32_t value, unsigned bitsPerSample);

} // namespace zolftest
