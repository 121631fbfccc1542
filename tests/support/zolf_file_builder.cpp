/*
 * Assembles ZOLF and plain WAVE files in memory, little-endian, and stores them on disk for the
 * running test. Blocks are packed into super-frames, which buildZolfFile places in the FIND body
 * behind the anchors, the ZOLF header and the MAP. The data and FIND sizes and the MAP entries
 * follow from the contents unless the layout overrides them, which is how malformed files are
 * made. The RIFF size is patched in last, when the length is known.
 */
#include "tests/support/zolf_file_builder.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <numeric>
#include <stdexcept>

#include <gtest/gtest.h>

namespace zolftest {

BlockFields flatBlock(unsigned exponent, std::int32_t offset)
{
    BlockFields block;
    block.flat = true;
    block.exponent = exponent;
    block.offset = offset;
    return block;
}

// `scale` must lie in -255..255, since only the low 8 bits of its magnitude are kept: -37 is
// stored as 37 with `negative` set.
BlockFields transformedBlock(unsigned exponent, std::uint32_t domainIndex, int scale, bool reversed,
                           std::int32_t offset)
{
    BlockFields block;
    block.flat = false;
    block.exponent = exponent;
    block.domainIndex = domainIndex;
    block.negative = scale < 0;
    block.scaleByte = static_cast<std::uint8_t>(scale < 0 ? -scale : scale);
    block.reversed = reversed;
    block.offset = offset;
    return block;
}

// Bit 7 marks a flat block and leaves seven bits for the exponent; a transformed block has only
// two, so its exponent is 0 to 3. Exponent 2, reversed, positive scale and index 0x325 give 0x40 |
// 0x10 | 0x03 = 0x53; the index's low byte 0x25 is stored separately.
std::uint8_t codeOf(const BlockFields& block)
{
    if (block.flat)
        return static_cast<std::uint8_t>(0x80 | (block.exponent & 0x7F));
    return static_cast<std::uint8_t>((block.exponent & 3) << 5 | (block.reversed ? 0x10 : 0) |
                                     (block.negative ? 0x08 : 0) | ((block.domainIndex >> 8) & 7));
}

void appendU16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first: 0x11223344 becomes 44 33 22 11.
void appendU32(Bytes& out, std::uint32_t value)
{
    appendU16(out, value & 0xFFFF);
    appendU16(out, value >> 16);
}

void appendU64(Bytes& out, std::uint64_t value)
{
    appendU32(out, static_cast<std::uint32_t>(value));
    appendU32(out, static_cast<std::uint32_t>(value >> 32));
}

// The array type admits only four-character literals plus their terminator, so an id missing its
// padding space, as in "fmt ", fails to compile.
void appendId(Bytes& out, const char (&id)[5])
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(id[i]));
}

void appendSample(Bytes& out, std::int32_t value, unsigned bitsPerSample)
{
    // Keeps the two's-complement pattern: -2 at 16 bits is written as FE FF. Bits above the sample
    // width are dropped.
    const auto bits = static_cast<std::uint32_t>(value);
    switch (bitsPerSample) {
    case 8: out.push_back(static_cast<std::uint8_t>(bits)); break;
    case 16: appendU16(out, bits & 0xFFFF); break;
    case 32: appendU32(out, bits); break;
    default: throw std::invalid_argument("sample width must be 8, 16 or 32 bits");
    }
}

Bytes packSuperFrame(const std::vector<std::vector<BlockFields>>& channels, unsigned bitsPerSample)
{
    Bytes out;
    for (const auto& channel : channels)
        for (const auto& block : channel)
            out.push_back(codeOf(block));
    // Starts at 1, so the `offset` of channel 0's blocks is ignored. Flat blocks do store an
    // offset here, but have no entry in the two sections that follow.
    for (std::size_t c = 1; c < channels.size(); ++c)
        for (const auto& block : channels[c])
            appendSample(out, block.offset, bitsPerSample);
    for (const auto& channel : channels)
        for (const auto& block : channel)
            if (!block.flat)
                out.push_back(static_cast<std::uint8_t>(block.domainIndex & 0xFF));
    for (const auto& channel : channels)
        for (const auto& block : channel)
            if (!block.flat)
                out.push_back(block.scaleByte);
    // Two channels of three blocks, one flat in each, take 6 codes, 3 offsets of 2 bytes, 4 index
    // bytes and 4 scale bytes at 16 bits: 20 in all.
    return out;
}

namespace {

void appendFormatChunk(Bytes& out, std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
                       std::uint16_t bitsPerSample, std::uint16_t blockAlign, std::uint32_t extraBytes)
{
    appendId(out, "fmt ");
    appendU32(out, 16 + extraBytes);
    appendU16(out, formatTag);
    appendU16(out, channels);
    appendU32(out, sampleRate);
    // The byte rate follows the block alignment passed in, so an overridden alignment of 0 makes
    // it 0 as well.
    appendU32(out, sampleRate * blockAlign);
    appendU16(out, blockAlign);
    appendU16(out, bitsPerSample);
    out.insert(out.end(), extraBytes, 0);
}

// Call this after the last append. It expects the placeholder size at bytes 4 to 7; the size
// excludes the eight bytes of id and size.
void patchRiffSize(Bytes& out)
{
    const auto size = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

} // namespace

Bytes buildZolfFile(const ZolfFileLayout& fixture)
{
    Bytes out;
    appendId(out, "RIFF");
    appendU32(out, 0);
    appendId(out, "WAVE");
    const std::uint16_t bytesPerSample = fixture.bitsPerSample / 8;
    appendFormatChunk(out, fixture.formatTag, fixture.channels, fixture.sampleRate, fixture.bitsPerSample,
                      fixture.blockAlign.value_or(static_cast<std::uint16_t>(fixture.channels * bytesPerSample)),
                      fixture.fmtExtraBytes);

    // Collected apart because the chunk's size has to be written before its samples.
    Bytes samples;
    for (std::int32_t anchor : fixture.anchors)
        appendSample(samples, anchor, fixture.bitsPerSample);
    // Four 16-bit anchors are 8 bytes, declared as 9, so dataStart + dataSize - 1 is the Z of
    // "ZOLF". No pad byte may come between, as the header is looked for right there.
    appendId(out, "data");
    // The declared size reaches one byte into the ZOLF header.
    appendU32(out, fixture.dataSize.value_or(static_cast<std::uint32_t>(samples.size() + 1)));
    out.insert(out.end(), samples.begin(), samples.end());
    out.insert(out.end(), fixture.zolfHeaderDelay, 0);

    appendId(out, "ZOLF");
    appendU32(out, fixture.zolfSize);
    for (std::uint32_t word : {fixture.word0, fixture.framesPerSuperFrame, fixture.samplesPerFrame, fixture.word3,
                               fixture.domainPositionDivisor, fixture.channelCount, fixture.mixingMode, fixture.word7})
        appendU32(out, word);

    // Super-frames of 20, 18 and 25 bytes get entries 0, 20 and 38, and `offset` ends at 63, the
    // FIND size. Overriding the entries leaves that size alone.
    std::vector<std::uint64_t> entries;
    std::uint64_t offset = 0;
    for (const Bytes& superFrame : fixture.superFrames) {
        entries.push_back(offset);
        offset += superFrame.size();
    }
    if (fixture.mapEntries)
        entries = *fixture.mapEntries;
    appendId(out, "MAP ");
    appendU32(out, static_cast<std::uint32_t>(entries.size() * 8));
    for (std::uint64_t entry : entries)
        appendU64(out, entry);

    appendId(out, "FIND");
    appendU32(out, fixture.findSize.value_or(static_cast<std::uint32_t>(offset)));
    for (const Bytes& superFrame : fixture.superFrames)
        out.insert(out.end(), superFrame.begin(), superFrame.end());
    // Not counted in the FIND size, but included in the RIFF size.
    out.insert(out.end(), fixture.trailing.begin(), fixture.trailing.end());
    patchRiffSize(out);
    return out;
}

Bytes buildPlainWave(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                     const Bytes& samples, std::uint16_t formatTag, std::uint32_t fmtExtraBytes)
{
    Bytes out;
    appendId(out, "RIFF");
    appendU32(out, 0);
    appendId(out, "WAVE");
    appendFormatChunk(out, formatTag, channels, sampleRate, bitsPerSample,
                      static_cast<std::uint16_t>(channels * (bitsPerSample / 8)), fmtExtraBytes);
    appendId(out, "data");
    appendU32(out, static_cast<std::uint32_t>(samples.size()));
    // An odd number of sample bytes gets no pad byte, so the data still ends with the file.
    out.insert(out.end(), samples.begin(), samples.end());
    patchRiffSize(out);
    return out;
}

namespace {

// Kept on the heap for the life of the process, so that the clean-up at exit
// never meets a destroyed path.
const std::filesystem::path& processDirectory()
{
    // Runs once, on the first call, so the directory is made and its removal registered only when
    // a test needs a path.
    static const std::filesystem::path* directory = [] {
        std::random_device entropy;
        const auto stamp = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::ostringstream name;
        // The clock is mixed in because random_device may be deterministic in some libraries,
        // which would give two processes the same name.
        name << "zolf-tests-" << std::hex << (stamp ^ (std::uint64_t{entropy()} << 32 | entropy()));
        auto* path = new std::filesystem::path(std::filesystem::path(testing::TempDir()) / name.str());
        std::filesystem::create_directories(*path);
        std::atexit([] {
            std::error_code ignored;
            // The error_code overload keeps a failed removal, such as a file still open on
            // Windows, from throwing during exit.
            std::filesystem::remove_all(processDirectory(), ignored);
        });
        return path;
    }();
    return *directory;
}

} // namespace

std::filesystem::path tempPath(const std::string& name)
{
    // Null outside a running test; the name then goes unprefixed and two such callers using the
    // same name share a path.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = name;
    if (test != nullptr)
        unique = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
    // Names of parameterized tests contain slashes, which would point into subdirectories that
    // nobody creates.
    for (char& c : unique)
        if (c == '/' || c == '\\')
            c = '_';
    return processDirectory() / unique;
}

std::filesystem::path writeTempFile(const Bytes& bytes, const std::string& name)
{
    const std::filesystem::path path = tempPath(name);
    // Binary mode stops Windows from expanding 0x0A bytes to two; trunc replaces a file the same
    // test wrote earlier under this name.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open too, since writing to an unopened stream leaves it in the failed
    // state.
    if (!file)
        throw std::runtime_error("cannot write test file " + path.string());
    return path;
}

} // namespace zolftest
