// The ZOLF words as a writer stores them and the chunk walk reads them, at
// the place where the walk looks for them.
#include <gtest/gtest.h>

#include <cstdint>

#include "format/chunks.h"
#include "format/zolf_words.h"
#include "platform/file.h"
#include "stream/stream_parser.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using zolftest::Bytes;

// Every word different, so that two swapped words show.
const zolf::ZolfWords distinctWords = {0xA0A0A0A0, 3, 16, 0xA3A3A3A3, 7, 2, zolf::sideMidMixing, 0xA7A7A7A7};

StreamHeader parse(const Bytes& bytes, const char* name)
{
    platform::File file(zolftest::writeTempFile(bytes, name));
    return parseStreamHeader(file);
}

TEST(ZolfWords, StoredWordsAreReadBackInOrder)
{
    Bytes body(zolf::zolfChunkSize);
    zolf::storeZolfWords(body.data(), distinctWords);
    platform::File file(zolftest::writeTempFile(body, "words.bin"));
    StreamHeader header;
    ASSERT_TRUE(readZolfChunk(file, header));
    EXPECT_EQ(header.zolfWords, distinctWords);
}

// The words stored behind the ZOLF header where zolfHeaderStart puts it
// replace those the walk finds.
TEST(ZolfWords, TheWalkFindsThemWhereTheHeaderIsPlaced)
{
    zolftest::ZolfFileLayout fixture;
    fixture.anchors = {1, 2, 3, 4, 5, 6, 7, 8};
    fixture.superFrames = {zolftest::packSuperFrame({{zolftest::flatBlock(3)}}, 16)};
    Bytes bytes = zolftest::buildZolfFile(fixture);
    const StreamHeader built = parse(bytes, "built.wav");
    ASSERT_EQ(built.valid, 1);

    const std::uint32_t zolfHeader = zolf::zolfHeaderStart(built.dataStart, built.dataSize);
    ASSERT_LE(zolfHeader + zolf::chunkHeaderBytes + zolf::zolfChunkSize, bytes.size());
    const zolf::ChunkHeader chunk = zolf::loadChunkHeader(bytes.data() + zolfHeader);
    EXPECT_EQ(chunk.id, zolf::zolfChunkId);
    EXPECT_EQ(chunk.size, zolf::zolfChunkSize);

    zolf::storeZolfWords(bytes.data() + zolfHeader + zolf::chunkHeaderBytes, distinctWords);
    const StreamHeader rewritten = parse(bytes, "rewritten.wav");
    EXPECT_EQ(rewritten.valid, 1);
    EXPECT_EQ(rewritten.zolfWords, distinctWords);
}

} // namespace
