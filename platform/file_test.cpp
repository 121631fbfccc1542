// The properties of platform::File that the container parser and the reader
// rely on, on every system the decoder is built for.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <utility>

#include "platform/file.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using platform::File;
using platform::SeekOrigin;
using zolftest::Bytes;
using zolftest::writeTempFile;

// Ten bytes 0, 1, ..., 9: every byte tells where it was read from.
Bytes tenBytes()
{
    Bytes bytes(10);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

TEST(PlatformFile, ReadReportsBytesDeliveredAndNoneAtTheEnd)
{
    File file(writeTempFile(tenBytes(), "ten.bin"));
    ASSERT_TRUE(file.isOpen());

    std::uint8_t buffer[16] = {};
    EXPECT_EQ(file.read(buffer, 4), 4);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[3], 3);
    EXPECT_EQ(file.position(), 4u);

    // Asked for more than is left: the rest is delivered and counted.
    EXPECT_EQ(file.read(buffer, 16), 6);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[5], 9);
    EXPECT_EQ(file.position(), 10u);

    // The end is no one-time event: each further read gives 0 and leaves the position alone.
    EXPECT_EQ(file.read(buffer, 16), 0);
    EXPECT_EQ(file.read(buffer, 1), 0);
    EXPECT_EQ(file.position(), 10u);
}

TEST(PlatformFile, MovesAbsoluteAndRelative)
{
    File file(writeTempFile(tenBytes(), "ten.bin"));
    ASSERT_TRUE(file.isOpen());
    // 0xFF is not among the ten bytes, so a read that reports a byte without storing it shows.
    std::uint8_t byte = 0xFF;

    ASSERT_TRUE(file.seek(7, SeekOrigin::begin));
    EXPECT_EQ(file.position(), 7u);
    ASSERT_EQ(file.read(&byte, 1), 1);
    EXPECT_EQ(byte, 7);

    // Reading byte 7 left the position at 8, and 8 - 5 is 3. The next read leaves it at 4, from
    // where a move by 2 reaches 6.
    ASSERT_TRUE(file.seek(-5, SeekOrigin::current));
    EXPECT_EQ(file.position(), 3u);
    ASSERT_EQ(file.read(&byte, 1), 1);
    EXPECT_EQ(byte, 3);

    ASSERT_TRUE(file.seek(2, SeekOrigin::current));
    ASSERT_EQ(file.read(&byte, 1), 1);
    EXPECT_EQ(byte, 6);
}

TEST(PlatformFile, MoveBeforeTheStartFailsAndKeepsThePosition)
{
    File file(writeTempFile(tenBytes(), "ten.bin"));
    ASSERT_TRUE(file.seek(2, SeekOrigin::begin));

    EXPECT_FALSE(file.seek(-3, SeekOrigin::current));
    EXPECT_EQ(file.position(), 2u);
    EXPECT_FALSE(file.seek(-1, SeekOrigin::begin));
    EXPECT_EQ(file.position(), 2u);

    // The refused moves must leave alone not only the position reported but also the place the
    // next read takes its byte from.
    std::uint8_t byte = 0xFF;
    ASSERT_EQ(file.read(&byte, 1), 1);
    EXPECT_EQ(byte, 2);

    // Back to exactly the start is allowed.
    EXPECT_TRUE(file.seek(-3, SeekOrigin::current));
    EXPECT_EQ(file.position(), 0u);
}

TEST(PlatformFile, MovePastTheEndSucceedsAndTheNextReadDeliversNothing)
{
    File file(writeTempFile(tenBytes(), "ten.bin"));
    std::uint8_t buffer[4] = {};

    // 10 is one past the last byte: a valid position with nothing to read.
    ASSERT_TRUE(file.seek(10, SeekOrigin::begin));
    EXPECT_EQ(file.read(buffer, 4), 0);

    ASSERT_TRUE(file.seek(1000, SeekOrigin::begin));
    EXPECT_EQ(file.position(), 1000u);
    EXPECT_EQ(file.read(buffer, 4), 0);
    EXPECT_EQ(file.size(), 10u);

    // And from out there the file can be walked back into.
    ASSERT_TRUE(file.seek(-995, SeekOrigin::current));
    ASSERT_EQ(file.read(buffer, 4), 4);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[3], 8);
}

TEST(PlatformFile, PositionsStayWithin32Bits)
{
    File file(writeTempFile(tenBytes(), "ten.bin"));
    ASSERT_TRUE(file.seek(4, SeekOrigin::begin));
    EXPECT_FALSE(file.seek(std::int64_t{UINT32_MAX} + 1, SeekOrigin::begin));
    // The distance alone fits in 32 bits, but from 4 it leads to 2^32 + 3: the limit holds for the
    // target, not for the amount.
    EXPECT_FALSE(file.seek(std::int64_t{UINT32_MAX}, SeekOrigin::current));
    EXPECT_EQ(file.position(), 4u);
}

TEST(PlatformFile, ReportsItsSize)
{
    File file(writeTempFile(tenBytes(), "ten.bin"));
    EXPECT_EQ(file.size(), 10u);
    std::uint8_t buffer[3];
    file.read(buffer, 3);
    // Size must not depend on where the File stands, be it at 3 after the read or at 500, far past
    // the end.
    file.seek(500, SeekOrigin::begin);
    EXPECT_EQ(file.size(), 10u);

    // An empty file is open all the same: its read gives 0 as at any end of file, not a failure.
    File empty(writeTempFile({}, "empty.bin"));
    ASSERT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.read(buffer, 3), 0);
}

TEST(PlatformFile, MissingFileFailsToOpen)
{
    const auto missing = std::filesystem::path(testing::TempDir()) / "PlatformFile.no-such-file.bin";
    // Clears away a file of that name should there be one; removing a missing file is no error.
    std::filesystem::remove(missing);

    File file;
    EXPECT_FALSE(file.open(missing));
    EXPECT_FALSE(file.isOpen());
    std::uint8_t byte = 0;
    // With no file open, both 0 and a negative result are accepted, as long as no byte is claimed.
    EXPECT_LE(file.read(&byte, 1), 0);
    EXPECT_FALSE(file.seek(0, SeekOrigin::begin));

    // A constructor returns no result, so isOpen() is the only way to learn that the open failed.
    File constructed(missing);
    EXPECT_FALSE(constructed.isOpen());
}

TEST(PlatformFile, DirectoryFailsToOpen)
{
    // POSIX systems let a directory be opened for reading, while CreateFileW refuses one unless
    // asked for backup semantics; File must refuse it on both.
    const auto directory = std::filesystem::path(testing::TempDir()) / "PlatformFile.a-directory";
    std::filesystem::create_directories(directory);
    File file;
    EXPECT_FALSE(file.open(directory));
    EXPECT_FALSE(file.isOpen());
}

TEST(PlatformFile, OpeningAnotherFileStartsAtItsBeginning)
{
    File file(writeTempFile(tenBytes(), "ten.bin"));
    ASSERT_TRUE(file.seek(8, SeekOrigin::begin));

    // Opened over a File that stands at 8: neither that position nor bytes of the old file may
    // carry over, so the first byte read is 0xAB.
    ASSERT_TRUE(file.open(writeTempFile({0xAB, 0xCD}, "two.bin")));
    EXPECT_EQ(file.position(), 0u);
    EXPECT_EQ(file.size(), 2u);
    std::uint8_t byte = 0;
    ASSERT_EQ(file.read(&byte, 1), 1);
    EXPECT_EQ(byte, 0xAB);

    file.close();
    EXPECT_FALSE(file.isOpen());
}

TEST(PlatformFile, MoveHandsTheOpenFileOver)
{
    File first(writeTempFile(tenBytes(), "ten.bin"));
    ASSERT_TRUE(first.seek(6, SeekOrigin::begin));

    File second(std::move(first));
    // Looking at a moved-from File is intended here: it must count as closed, so that the handle
    // has one owner.
    EXPECT_FALSE(first.isOpen());
    ASSERT_TRUE(second.isOpen());
    EXPECT_EQ(second.position(), 6u);
    std::uint8_t byte = 0;
    ASSERT_EQ(second.read(&byte, 1), 1);
    EXPECT_EQ(byte, 6);

    // Covers move assignment, where the construction above covers the constructor. The read in
    // between took the position from 6 to 7, which must come along.
    File third;
    third = std::move(second);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(third.position(), 7u);
    ASSERT_EQ(third.read(&byte, 1), 1);
    EXPECT_EQ(byte, 7);
}

// The player opens a file that another program may still be writing.
TEST(PlatformFile, SharesTheFileWithAWriter)
{
    const auto path = writeTempFile(tenBytes(), "shared.bin");
    {
        // Both orders are tried: first the writer is there before the File, then the File before
        // the writer. On Windows the sharing the File asks for decides both, since it must allow a
        // writer already present as well as one that comes later.
        std::ofstream writer(path, std::ios::binary | std::ios::app);
        ASSERT_TRUE(writer.is_open());
        File file(path);
        EXPECT_TRUE(file.isOpen());
    }
    File file(path);
    ASSERT_TRUE(file.isOpen());
    std::ofstream writer(path, std::ios::binary | std::ios::app);
    EXPECT_TRUE(writer.is_open());
}

} // namespace
