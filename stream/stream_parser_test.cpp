// The container walk and the stream probe: which files are complete ZOLF
// streams, and where their chunk bodies lie.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "stream/decoder_handle.h"
#include "stream/stream_description.h"
#include "stream/stream_parser.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using namespace zolftest;

// One channel, 16-bit, one super-frame of a single flat block over eight
// samples. The words carry values that cannot be mistaken for each other.
ZolfFileLayout referenceLayout()
{
    ZolfFileLayout fixture;
    // word0, word3 and word7 each repeat a byte of their own, so a word stored in the wrong slot
    // shows up at once when zolfWords is compared as a whole.
    fixture.word0 = 0xA0A0A0A0;
    fixture.framesPerSuperFrame = 1;
    fixture.samplesPerFrame = 8;
    fixture.word3 = 0xA3A3A3A3;
    fixture.domainPositionDivisor = 5;
    fixture.channelCount = 1;
    fixture.mixingMode = 2;
    fixture.word7 = 0xA7A7A7A7;
    fixture.anchors = {10, 20, 30, 40, 50, 60, 70, 80};
    fixture.superFrames = {packSuperFrame({{flatBlock(3)}}, 16)};
    return fixture;
}

// Where the reference file's pieces lie: RIFF (12) + fmt (24) + data header
// (8) puts the samples at 44; the 16 sample bytes are declared as 17, so the
// ZOLF header starts at 60, its words at 68, MAP at 100 with its body at 108,
// FIND at 116 with its body at 124; one code byte ends the file at 125.
constexpr std::uint32_t referenceDataStart = 44;
constexpr std::size_t referenceZolfAt = 60;
constexpr std::size_t referenceMapAt = 100;
constexpr std::size_t referenceFindAt = 116;
constexpr std::size_t referenceFileSize = 125;
// 12 bytes of RIFF header plus 24 of `fmt `: the boundary where cases insert chunks ahead of
// `data`, and the length that keeps nothing but the two headers.
constexpr std::size_t afterFormatChunk = 36;

Bytes referenceFile() { return buildZolfFile(referenceLayout()); }

// Takes the bytes by value, so the caller's reference file stays as it was. `at` may equal the
// size, which appends. The RIFF size is left alone; the parser reads it but does not compare it
// with the file.
Bytes with(Bytes bytes, std::size_t at, const Bytes& inserted)
{
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return bytes;
}

// Removes the half-open range [from, to): 12 to 36 cuts the whole `fmt ` chunk and leaves the data
// header at 12.
Bytes without(Bytes bytes, std::size_t from, std::size_t to)
{
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
    return bytes;
}

Bytes truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Overwrites four bytes in place, so everything behind them keeps its position. The array of five
// admits a four-letter literal; its terminating zero is not copied.
Bytes patched(Bytes bytes, std::size_t at, const char (&id)[5])
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id[i]);
    return bytes;
}

// The declared size is written as given and not checked against the body, which is how the cases
// below state sizes that are too large, wrapped or one too many.
Bytes chunk(const char (&id)[5], std::uint32_t declaredSize, const Bytes& body)
{
    Bytes out;
    appendId(out, id);
    appendU32(out, declaredSize);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The body is 16 bytes of mono 16-bit PCM layout whatever declaredSize says. The byte rate follows
// from the rate: 44100 gives 88200.
Bytes formatChunk(std::uint16_t formatTag, std::uint32_t sampleRate, std::uint32_t declaredSize = 16)
{
    Bytes body;
    appendU16(body, formatTag);
    appendU16(body, 1);
    appendU32(body, sampleRate);
    appendU32(body, sampleRate * 2);
    appendU16(body, 2);
    appendU16(body, 16);
    return chunk("fmt ", declaredSize, body);
}

std::string safeName(const std::string& text)
{
    std::string name;
    // The cast matters: isalnum is undefined for a negative char. "fmt of 18 bytes" becomes
    // "fmt_of_18_bytes.wav".
    for (char c : text)
        name += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
    return name + ".wav";
}

StreamHeader parseBytes(const Bytes& bytes, const std::string& name)
{
    // The file check is an EXPECT because gtest's ASSERT macros need a function that returns void,
    // and this one returns the header.
    platform::File file(writeTempFile(bytes, safeName(name)));
    EXPECT_TRUE(file.isOpen());
    return parseStreamHeader(file);
}

struct ProbeCase {
    std::string name;
    Bytes bytes;
    // Expected both as the probe's isZolf and as the parser's `valid`.
    int isZolf;
};

std::vector<ProbeCase> probeCases()
{
    const Bytes reference = referenceFile();
    std::vector<ProbeCase> cases;
    const auto add = [&cases](std::string name, Bytes bytes, int isZolf) {
        cases.push_back({std::move(name), std::move(bytes), isZolf});
    };
    // Applies one change to a fresh reference layout, so no case inherits the change of another.
    // Used where the builder must lay the file out anew; with, without and patched edit finished
    // bytes instead.
    const auto variant = [](auto change) {
        ZolfFileLayout fixture = referenceLayout();
        change(fixture);
        return buildZolfFile(fixture);
    };

    add("complete stream", reference, 1);
    // The samples run from 44 to 108, which is the end of the file, so the parser returns at its
    // plain WAVE check and never looks for a ZOLF id.
    add("plain wave", buildPlainWave(2, 22050, 16, Bytes(64, 0x11)), 0);
    // The extra 12 bytes put the end of the file behind the end of data, so this one gets past the
    // plain WAVE check. The id is then read at 44 + 64 - 1 = 107, which holds the last sample byte
    // and "LIS".
    add("plain wave with a trailing chunk",
        with(buildPlainWave(2, 22050, 16, Bytes(64, 0x11)), 44 + 64, chunk("LIST", 4, {'I', 'N', 'F', 'O'})), 0);
    // The parser looks for the id at one place, dataStart + dataSize - 1, and does not search
    // further on.
    add("ZOLF header one byte late", variant([](ZolfFileLayout& s) { s.zolfHeaderDelay = 1; }), 0);
    // The size must be exactly 32; a longer chunk is refused, not read in part and stepped over.
    add("ZOLF chunk of 36 bytes", variant([](ZolfFileLayout& s) { s.zolfSize = 36; }), 0);
    add("ZOLF chunk of 0 bytes", variant([](ZolfFileLayout& s) { s.zolfSize = 0; }), 0);
    add("format tag 3", variant([](ZolfFileLayout& s) { s.formatTag = 3; }), 0);
    // 0xFFFE is the WAVE extensible tag. It is refused like any other tag but 1, and the walk ends
    // at that `fmt ` chunk.
    add("extensible format tag", variant([](ZolfFileLayout& s) { s.formatTag = 0xFFFE; }), 0);
    add("format tag 0", variant([](ZolfFileLayout& s) { s.formatTag = 0; }), 0);
    add("fmt of 18 bytes", variant([](ZolfFileLayout& s) { s.fmtExtraBytes = 2; }), 1);
    add("fmt of 40 bytes", variant([](ZolfFileLayout& s) { s.fmtExtraBytes = 24; }), 1);
    // All 32 bits set: the sum wraps below the file size and the ZOLF id is
    // looked for two bytes before the samples.
    add("data size 0xFFFFFFFF", variant([](ZolfFileLayout& s) { s.dataSize = 0xFFFFFFFF; }), 0);
    // As a signed distance this is -2^31, so the target counted from 44 lies before the start of
    // the file.
    add("data size moving before the start", variant([](ZolfFileLayout& s) { s.dataSize = 0x80000000; }), 0);
    add("MAP id misspelled", patched(reference, referenceMapAt, "MAP_"), 0);
    add("FIND id misspelled", patched(reference, referenceFindAt, "FINE"), 0);
    // Ids are compared as whole 32-bit words, so the case of a single letter counts.
    add("ZOLF id misspelled", patched(reference, referenceZolfAt, "ZOLf"), 0);

    // Chunks before `data` are stepped over one byte short of their size.
    add("standard LIST chunk between fmt and data",
        with(reference, afterFormatChunk, chunk("LIST", 4, {'I', 'N', 'F', 'O'})), 0);
    // A size of 5 moves the walk 4 bytes, from 44 to 48, exactly where the data header now begins.
    add("chunk whose declared size is one more than its body",
        with(reference, afterFormatChunk, chunk("JUNK", 5, {1, 2, 3, 4})), 1);
    // Size - 1 wraps to -1, so the next header is read at 43. That is past 36 and the walk goes
    // on, but one byte out of step: it reads a zero and "dat" where the id should be.
    add("zero-size chunk", with(reference, afterFormatChunk, chunk("JUNK", 0, {})), 0);
    // Zero bytes walked 7 at a time, over several blocks read ahead, to the end.
    add("zero bytes to the end after fmt", with(truncated(reference, afterFormatChunk), afterFormatChunk, Bytes(9000, 0)), 0);

    // Sizes that point the walk back must end it.
    add("chunk size -7 (the same header again)", with(reference, afterFormatChunk, chunk("JUNK", 0xFFFFFFF9, {})), 0);
    // The step is -9, from 44 to 35. That is before the header at 36, so the check on the header's
    // position ends the walk.
    add("chunk size -8 (one byte back)", with(reference, afterFormatChunk, chunk("JUNK", 0xFFFFFFF8, {})), 0);
    // 0xFFFFFC19 is -999, so the step is -1000 from position 44.
    add("chunk size moving before the start", with(reference, afterFormatChunk, chunk("JUNK", 0xFFFFFC19, {})), 0);
    // The step is size - 1 = 0x80000000, the most negative 32-bit distance.
    add("chunk size moving 2^31 back", with(reference, afterFormatChunk, chunk("JUNK", 0x80000001, {})), 0);
    // One less in the size field turns the largest step back into the largest step on: size - 1 is
    // 0x7FFFFFFF, far beyond the end of this file.
    add("chunk size moving 2^31 - 1 on", with(reference, afterFormatChunk, chunk("JUNK", 0x80000000, {})), 0);
    // A `fmt ` chunk moves by size - 16 after its 16 bytes, here -24: from 36 back to its own
    // header at 12. The format itself is accepted, so the position check is what stops the loop.
    add("fmt size -8 (the same fmt header again)",
        with(without(reference, 12, afterFormatChunk), 12, formatChunk(1, 44100, 0xFFFFFFF8)), 0);

    add("data before fmt", without(reference, 12, afterFormatChunk), 0);
    const Bytes noFormat = without(reference, 12, afterFormatChunk);
    // The walk ends at the data header, so a `fmt ` chunk behind it is never reached.
    add("data before fmt, fmt after it", with(noFormat, noFormat.size(), formatChunk(1, 44100)), 0);
    // Each `fmt ` chunk is judged as it is read; the PCM one before it does not save the file.
    add("later fmt with tag 3", with(reference, afterFormatChunk, formatChunk(3, 44100)), 0);
    add("earlier fmt replaced by a later one", with(reference, 12, formatChunk(1, 8000)), 1);

    add("empty file", {}, 0);
    // One byte short of the 12-byte RIFF header: the form id is cut and therefore not read at all.
    add("eleven bytes", truncated(reference, 11), 0);
    add("RIFX", patched(reference, 0, "RIFX"), 0);
    add("not WAVE", patched(reference, 8, "AVI "), 0);
    add("ends after the fmt chunk", truncated(reference, afterFormatChunk), 0);
    // Cut ten bytes into the body. The tag has already been read as PCM, so it is the incomplete
    // read, not the tag, that refuses the file.
    add("ends inside the fmt body", truncated(reference, 30), 0);
    // The "data" id is whole but its size is missing; the walk takes all eight header bytes or
    // none.
    add("ends inside the data header", truncated(reference, 40), 0);

    // Cut inside the ZOLF chunk, the MAP header or body, or the FIND header.
    for (std::size_t size : {std::size_t{62}, std::size_t{66}, std::size_t{80}, std::size_t{99}, std::size_t{102},
                             std::size_t{104}, std::size_t{106}, std::size_t{108}, std::size_t{112},
                             std::size_t{116}, std::size_t{120}, std::size_t{123}})
        add("cut at " + std::to_string(size), truncated(reference, size), 0);
    // The FIND size is not checked against the file: a header that is whole
    // is a complete layout even when the body is missing.
    add("cut right after the FIND header", truncated(reference, 124), 1);
    // MAP is stepped over by its declared size; its entries are not compared with the number of
    // super-frames.
    add("MAP with more entries than super-frames",
        variant([](ZolfFileLayout& s) { s.mapEntries = std::vector<std::uint64_t>{0, 7, 9}; }), 1);
    return cases;
}

// Runs each case through the probe and through the parser, which must agree. The handle stays null
// because probing opens no decoder, while the operations are there even for files that are
// refused.
TEST(StreamProbe, TellsCompleteZolfStreamsFromEverythingElse)
{
    for (const ProbeCase& c : probeCases()) {
        SCOPED_TRACE(c.name);
        const auto path = writeTempFile(c.bytes, safeName(c.name));
        const StreamDescription description = probeStream(path);
        EXPECT_EQ(description.isZolf, c.isZolf);
        EXPECT_EQ(description.handle, nullptr);
        EXPECT_NE(description.openDecoder, nullptr);
        EXPECT_NE(description.closeDecoder, nullptr);

        platform::File file(path);
        // An ASSERT here ends the whole test, so the cases after a file that cannot be opened do
        // not run; the EXPECTs let the loop go on.
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(parseStreamHeader(file).valid, c.isZolf);
    }
}

TEST(StreamProbe, DescribesACompleteStream)
{
    ZolfFileLayout fixture = referenceLayout();
    fixture.channels = 0xFFFF; // widened without sign
    fixture.blockAlign = 0xFFFF;
    fixture.sampleRate = 96000;
    const StreamDescription d = probeStream(writeTempFile(buildZolfFile(fixture), "stream.wav"));

    EXPECT_EQ(d.handle, nullptr);
    EXPECT_EQ(d.isZolf, 1);
    EXPECT_EQ(d.formatTag, 1);
    EXPECT_EQ(d.channels, 65535);
    EXPECT_EQ(d.sampleRate, 96000);
    // The product, 6291360000, does not fit 32 bits. The unsigned literals make it wrap to
    // 1996392704, as the stored byte rate does.
    EXPECT_EQ(d.byteRate, static_cast<std::int32_t>(96000u * 0xFFFFu));
    EXPECT_EQ(d.blockAlign, 65535);
    EXPECT_EQ(d.bitsPerSample, 16);
    // The sixth word is still 1 although the `fmt ` chunk now claims 65535 channels: the probe
    // reports both counts as read and does not reconcile them.
    const zolf::ZolfWords words = {0xA0A0A0A0, 1, 8, 0xA3A3A3A3, 5, 1, 2, 0xA7A7A7A7};
    EXPECT_EQ(d.zolfWords, words);
    EXPECT_EQ(d.openDecoder, &openDecoder);
    EXPECT_EQ(d.getLengthMs, &getLengthMs);
    EXPECT_EQ(d.readDecoder, &readDecoder);
    EXPECT_EQ(d.seekDecoder, &seekDecoder);
    EXPECT_EQ(d.closeDecoder, &closeDecoder);
}

// The probe hands the ZOLF words on without judging their values, so an unusual mixing mode does
// not make the stream incomplete.
TEST(StreamProbe, CarriesMixingMode7AsRead)
{
    ZolfFileLayout fixture = referenceLayout();
    fixture.mixingMode = 7;
    const StreamDescription d = probeStream(writeTempFile(buildZolfFile(fixture), "mixing7.wav"));
    EXPECT_EQ(d.isZolf, 1);
    EXPECT_EQ(d.zolfWords[zolf::mixingModeWord], 7u);
}

// A refused file still has its format reported, because the header fields read before the refusal
// are kept. The byte rate is 22050 * 2 channels * 2 bytes = 88200.
TEST(StreamProbe, DescribesAPlainWaveFileWithoutClaimingIt)
{
    const StreamDescription d =
        probeStream(writeTempFile(buildPlainWave(2, 22050, 16, Bytes(64, 0x11)), "plain.wav"));
    EXPECT_EQ(d.isZolf, 0);
    EXPECT_EQ(d.formatTag, 1);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.sampleRate, 22050);
    EXPECT_EQ(d.byteRate, 88200);
    EXPECT_EQ(d.blockAlign, 4);
    EXPECT_EQ(d.bitsPerSample, 16);
}

TEST(StreamProbe, MissingFileGivesADescriptionWithItsOperations)
{
    const auto missing = std::filesystem::path(testing::TempDir()) / "StreamProbe.no-such-file.wav";
    // Clears a file left at this path; remove does not throw when there is none.
    std::filesystem::remove(missing);
    const StreamDescription d = probeStream(missing);
    EXPECT_EQ(d.isZolf, 0);
    EXPECT_EQ(d.handle, nullptr);
    EXPECT_EQ(d.openDecoder, &openDecoder);
    EXPECT_EQ(d.getLengthMs, &getLengthMs);
    EXPECT_EQ(d.readDecoder, &readDecoder);
    EXPECT_EQ(d.seekDecoder, &seekDecoder);
    EXPECT_EQ(d.closeDecoder, &closeDecoder);

    // A directory exists but holds no stream. On some platforms it can be opened and fails only
    // when read, a different path from that of a missing file.
    const auto directory = std::filesystem::path(testing::TempDir()) / "StreamProbe.a-directory.wav";
    std::filesystem::create_directories(directory);
    EXPECT_EQ(probeStream(directory).isZolf, 0);
}

TEST(StreamParser, LocatesTheChunkBodiesOfACompleteStream)
{
    ZolfFileLayout fixture = referenceLayout();
    fixture.mapEntries = std::vector<std::uint64_t>{0, 5, 6}; // three entries, not checked against the count
    const StreamHeader h = parseBytes(buildZolfFile(fixture), "layout");

    EXPECT_EQ(h.valid, 1);
    EXPECT_EQ(h.riffId, zolf::riffChunkId);
    EXPECT_EQ(h.waveId, zolf::waveFormId);
    EXPECT_EQ(h.fmtId, zolf::fmtChunkId);
    EXPECT_EQ(h.fmtSize, 16u);
    EXPECT_EQ(h.formatTag, 1);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.sampleRate, 44100u);
    EXPECT_EQ(h.byteRate, 88200u);
    EXPECT_EQ(h.blockAlign, 2);
    EXPECT_EQ(h.bitsPerSample, 16);
    EXPECT_EQ(h.dataId, zolf::dataChunkId);
    EXPECT_EQ(h.dataSize, 17u);
    EXPECT_EQ(h.dataStart, referenceDataStart);
    EXPECT_EQ(h.zolfId, zolf::zolfChunkId);
    EXPECT_EQ(h.zolfSize, 32u);
    const zolf::ZolfWords words = {0xA0A0A0A0, 1, 8, 0xA3A3A3A3, 5, 1, 2, 0xA7A7A7A7};
    EXPECT_EQ(h.zolfWords, words);
    EXPECT_EQ(h.mapId, zolf::mapChunkId);
    // Three entries of eight bytes each.
    EXPECT_EQ(h.mapSize, 24u);
    EXPECT_EQ(h.mapStart, 108u);
    EXPECT_EQ(h.findId, zolf::findChunkId);
    EXPECT_EQ(h.findSize, 1u);
    // MAP body at 108, its 24 bytes, then the 8 bytes of the FIND header: 140.
    EXPECT_EQ(h.findStart, 108u + 24u + 8u);
}

TEST(StreamParser, StepsOverFormatChunksOfAnySizeExactly)
{
    // Unlike other chunks, `fmt ` is stepped over by its full size. An extra of 101 makes the body
    // 117 bytes, an odd size, and the next chunk follows with no pad byte.
    for (std::uint32_t extra : {0u, 2u, 24u, 101u}) {
        SCOPED_TRACE(extra);
        ZolfFileLayout fixture = referenceLayout();
        fixture.fmtExtraBytes = extra;
        const StreamHeader h = parseBytes(buildZolfFile(fixture), "fmt" + std::to_string(extra));
        EXPECT_EQ(h.valid, 1);
        EXPECT_EQ(h.fmtSize, 16u);
        EXPECT_EQ(h.dataStart, referenceDataStart + extra);
        EXPECT_EQ(h.mapStart, 108u + extra);
        EXPECT_EQ(h.findStart, 124u + extra);
    }
}

// Chunks whose declared size is one more than their body, `count` of them.
Bytes oneByteShortChunks(std::size_t count, const Bytes& body)
{
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        // The extra one in the size cancels the parser's step of size - 1. With an empty body the
        // size is 1 and the step 0, so the walk advances by the eight header bytes alone.
        const Bytes one = chunk("JUNK", static_cast<std::uint32_t>(body.size() + 1), body);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

TEST(StreamParser, StepsOverOtherChunksOneByteShort)
{
    // The walk reads the next header at the last byte of the body, which
    // here is where the next chunk begins.
    struct ShortCase {
        const char* name;
        Bytes chunks;
    };
    const ShortCase cases[] = {
        {"one chunk", oneByteShortChunks(1, {1, 2, 3, 4})},
        // Far more headers than one block read ahead holds, some across the
        // end of a block.
        {"1500 empty chunks", oneByteShortChunks(1500, {})},
        {"700 chunks of 3 bytes", oneByteShortChunks(700, {1, 2, 3})},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The chunks go in ahead of `data`, so every later position moves by their total length:
        // 1500 empty chunks add 12000 bytes, 700 chunks of 3 bytes add 7700.
        const auto added = static_cast<std::uint32_t>(c.chunks.size());
        const StreamHeader h = parseBytes(with(referenceFile(), afterFormatChunk, c.chunks), c.name);
        EXPECT_EQ(h.valid, 1);
        EXPECT_EQ(h.dataStart, referenceDataStart + added);
        EXPECT_EQ(h.mapStart, 108u + added);
        EXPECT_EQ(h.findStart, 124u + added);
    }
}

TEST(StreamParser, TakesTheLastFormatChunkBeforeData)
{
    const StreamHeader h = parseBytes(with(referenceFile(), 12, formatChunk(1, 8000)), "two-fmt");
    EXPECT_EQ(h.valid, 1);
    EXPECT_EQ(h.sampleRate, 44100u);
    // The inserted chunk is 24 bytes long, 8 of header and 16 of body. Its rate of 8000 is read
    // first and then overwritten by the 44100 of the chunk behind it.
    EXPECT_EQ(h.dataStart, referenceDataStart + 24);
}

TEST(StreamParser, PlainWaveGivesAPlainHeader)
{
    struct PlainCase {
        const char* name;
        std::uint32_t declaredDataSize; // the body always holds 64 bytes
    };
    const PlainCase cases[] = {
        {"data reaches the end", 64},
        {"data declared beyond the end", 1000},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = buildPlainWave(2, 22050, 16, Bytes(64, 0x11));
        // Bytes 40 to 43 hold the data size, little-endian. Both values fit the low two bytes,
        // 1000 being 0xE8 then 0x03, and the upper two are already zero.
        bytes[40] = static_cast<std::uint8_t>(c.declaredDataSize);
        bytes[41] = static_cast<std::uint8_t>(c.declaredDataSize >> 8);
        const StreamHeader h = parseBytes(bytes, c.name);
        EXPECT_EQ(h.valid, 0);
        EXPECT_EQ(h.formatTag, 1);
        EXPECT_EQ(h.channels, 2);
        EXPECT_EQ(h.sampleRate, 22050u);
        EXPECT_EQ(h.blockAlign, 4);
        EXPECT_EQ(h.bitsPerSample, 16);
        EXPECT_EQ(h.fmtSize, 16u);
        EXPECT_EQ(h.dataId, zolf::dataChunkId);
        EXPECT_EQ(h.dataSize, c.declaredDataSize);
        EXPECT_EQ(h.dataStart, 44u);
        // These three ids come from the defaults of StreamHeader; nothing in the file supplied
        // them.
        EXPECT_EQ(h.zolfId, zolf::zolfChunkId);
        EXPECT_EQ(h.mapId, zolf::mapChunkId);
        EXPECT_EQ(h.findId, zolf::findChunkId);
    }
}

TEST(StreamParser, MakePlainHeaderSetsTheGivenFieldsOnly)
{
    // Every argument differs from the rest, so two neighbours of the same type that were swapped
    // would show. The ids are plain numbers because the function copies and does not check.
    const StreamHeader h = makePlainHeader(1, 2, 3, 4, 16, 5, 6, 7, 8, 9, 10, 11, 12, 13);
    EXPECT_EQ(h.riffId, 1u);
    EXPECT_EQ(h.riffSize, 2u);
    EXPECT_EQ(h.waveId, 3u);
    EXPECT_EQ(h.fmtId, 4u);
    EXPECT_EQ(h.fmtSize, 16u);
    EXPECT_EQ(h.formatTag, 5);
    EXPECT_EQ(h.channels, 6);
    EXPECT_EQ(h.sampleRate, 7u);
    EXPECT_EQ(h.byteRate, 8u);
    EXPECT_EQ(h.blockAlign, 9);
    EXPECT_EQ(h.bitsPerSample, 10);
    EXPECT_EQ(h.dataId, 11u);
    EXPECT_EQ(h.dataSize, 12u);
    EXPECT_EQ(h.dataStart, 13u);
    EXPECT_EQ(h.zolfId, zolf::zolfChunkId);
    EXPECT_EQ(h.mapId, zolf::mapChunkId);
    EXPECT_EQ(h.findId, zolf::findChunkId);
    EXPECT_EQ(h.valid, 0);
}

TEST(StreamParser, ReadsTheRiffHeader)
{
    const Bytes reference = referenceFile();
    {
        platform::File file(writeTempFile(reference, "riff.wav"));
        StreamHeader h;
        EXPECT_TRUE(readRiffHeader(file, h));
        EXPECT_EQ(h.riffId, zolf::riffChunkId);
        // A RIFF size leaves out its own id and size field, hence 125 - 8 = 117.
        EXPECT_EQ(h.riffSize, referenceFileSize - 8);
        EXPECT_EQ(h.waveId, zolf::waveFormId);
        // The position must be just behind the form id, since the chunk walk reads its first
        // header from there.
        EXPECT_EQ(file.position(), 12u);
    }
    // Ten bytes hold the id and the size whole but only half of the form id.
    platform::File file(writeTempFile(truncated(reference, 10), "short-riff.wav"));
    StreamHeader h;
    EXPECT_FALSE(readRiffHeader(file, h));
}

TEST(StreamParser, ReadFormatChunkReadsSixteenBytesAndStepsOverTheRest)
{
    Bytes bytes = formatChunk(1, 48000, 40);
    // With the 16 bytes already there this fills the declared 40, so the "next" id begins at 8 +
    // 40 = 48.
    bytes.insert(bytes.end(), 24, 0xEE);
    appendId(bytes, "next");
    platform::File file(writeTempFile(bytes, "fmt40.bin"));
    // readFormatChunk expects the chunk header to have been consumed and is given id and size as
    // arguments.
    file.seek(8, platform::SeekOrigin::begin);

    StreamHeader h;
    EXPECT_TRUE(readFormatChunk(file, zolf::fmtChunkId, 40, h));
    EXPECT_EQ(h.fmtId, zolf::fmtChunkId);
    EXPECT_EQ(h.fmtSize, 16u);
    EXPECT_EQ(h.formatTag, 1);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.sampleRate, 48000u);
    EXPECT_EQ(h.byteRate, 96000u);
    EXPECT_EQ(h.blockAlign, 2);
    EXPECT_EQ(h.bitsPerSample, 16);
    EXPECT_EQ(file.position(), 48u);
}

// The tag is set to 0xFFFF before the read. Without that, a cut chunk would leave whatever tag the
// header held before, and the walk tests the tag as well as the result.
TEST(StreamParser, ReadFormatChunkThatEndsBeforeTheTagLeavesNoPcmTag)
{
    Bytes bytes = chunk("fmt ", 16, {0x01});
    platform::File file(writeTempFile(bytes, "fmt-cut.bin"));
    file.seek(8, platform::SeekOrigin::begin);
    StreamHeader h;
    EXPECT_FALSE(readFormatChunk(file, zolf::fmtChunkId, 16, h));
    EXPECT_EQ(h.formatTag, 0xFFFF);
}

TEST(StreamParser, ReadZolfChunkReadsTheEightWordsInOrder)
{
    Bytes bytes;
    // The words run from 0x01010101 to 0x08080808. All four bytes of a word are equal, so this
    // checks the order of the words, not of the bytes in them.
    for (std::uint32_t w = 0; w < 8; ++w)
        appendU32(bytes, 0x01010101u * (w + 1));
    {
        platform::File file(writeTempFile(bytes, "words.bin"));
        StreamHeader h;
        EXPECT_TRUE(readZolfChunk(file, h));
        for (std::size_t w = 0; w < 8; ++w)
            EXPECT_EQ(h.zolfWords[w], 0x01010101u * (w + 1)) << w;
    }
    // Thirty bytes are seven whole words and half of the eighth, so the read fails on the last
    // one.
    platform::File file(writeTempFile(truncated(bytes, 30), "words-cut.bin"));
    StreamHeader h;
    EXPECT_FALSE(readZolfChunk(file, h));
}

} // namespace
