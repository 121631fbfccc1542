// A File opened on a ByteSource reads, moves and sizes as a File of the same
// bytes on disk does, and the decoder reading through one produces the same
// samples as the decoder reading the file by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>

#include "platform/file.h"
#include "stream/decoder_factory.h"
#include "stream/decoder_handle.h"
#include "stream/stream_description.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using platform::File;
using platform::SeekOrigin;
using zolftest::Bytes;

// Bytes in memory, served at most `piece` bytes a call, as a player's reader
// may; reads from `failFrom` on fail.
class MemorySource final : public platform::ByteSource {
public:
    // The defaults, the largest values of their types, leave the piece size unlimited and let no
    // read fail.
    explicit MemorySource(Bytes content, std::uint32_t piece = UINT32_MAX, std::uint64_t failFrom = UINT64_MAX)
        : bytes(std::move(content)), pieceBytes(piece), failurePosition(failFrom)
    {
    }

    std::int64_t readAt(std::uint64_t position, std::uint8_t* destination, std::uint32_t count) override
    {
        // Only where a read starts counts: one that starts before the failure position may deliver
        // bytes beyond it. With pieces of 10 and a failure at 30, reads start at 0, 10 and 20 and
        // exactly 30 bytes arrive; a failure at 25 would still let 30 through.
        if (position >= failurePosition)
            return -1;
        if (position >= bytes.size())
            return 0;
        // The check above keeps position below the size, so the unsigned subtraction cannot wrap.
        const std::uint64_t taken = std::min<std::uint64_t>({count, pieceBytes, bytes.size() - position});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), taken, destination);
        return static_cast<std::int64_t>(taken);
    }

    std::uint64_t size() override { return bytes.size(); }

private:
    Bytes bytes;
    std::uint32_t pieceBytes;
    std::uint64_t failurePosition;
};

// Byte i holds i modulo 256, so a test can tell from a value where it was read.
Bytes countingBytes(std::size_t count)
{
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

File openOn(std::shared_ptr<platform::ByteSource> source)
{
    File file;
    EXPECT_TRUE(file.open(std::move(source)));
    return file;
}

TEST(FileOnSource, ReadsMovesAndSizesAsAFileDoes)
{
    // 10000 bytes: past one read-ahead block, so reads come from both the
    // block and the source directly; pieces of 7 bytes test the repeats.
    const Bytes content = countingBytes(10000);
    for (std::uint32_t piece : {7u, UINT32_MAX}) {
        SCOPED_TRACE(piece);
        File onSource = openOn(std::make_shared<MemorySource>(content, piece));
        File onDisk(zolftest::writeTempFile(content, "counting.bin"));
        ASSERT_TRUE(onSource.isOpen());
        EXPECT_EQ(onSource.size(), onDisk.size());

        // Traced on 10000 bytes: 3 bytes from 0; 5000 of the 6000 asked for from 5000; back from
        // the end at 10000 to 1000 for 8 bytes; the last 10 from 9990; none from 20000, a move
        // past the end that still succeeds.
        for (const auto& [move, count] : {std::pair{0, 3}, {5000, 6000}, {-9000, 8}, {9990, 100}, {20000, 4}}) {
            const bool fromStart = move >= 5000 || move == 0;
            const SeekOrigin origin = fromStart ? SeekOrigin::begin : SeekOrigin::current;
            EXPECT_EQ(onSource.seek(move, origin), onDisk.seek(move, origin));
            // Both buffers start zeroed and are compared whole, so a byte written beyond the
            // delivered count on one side only shows too.
            Bytes a(static_cast<std::size_t>(count)), b(static_cast<std::size_t>(count));
            const auto gotA = onSource.read(a.data(), static_cast<std::uint32_t>(count));
            const auto gotB = onDisk.read(b.data(), static_cast<std::uint32_t>(count));
            EXPECT_EQ(gotA, gotB);
            EXPECT_EQ(a, b);
            EXPECT_EQ(onSource.position(), onDisk.position());
        }
    }
}

TEST(FileOnSource, AFailingSourceDeliversWhatCameBeforeTheFailure)
{
    File file = openOn(std::make_shared<MemorySource>(countingBytes(100), 10, 30));
    std::uint8_t buffer[64] = {};
    // The bytes that came before the failure are reported first, as a short count.
    EXPECT_EQ(file.read(buffer, 64), 30);
    EXPECT_EQ(buffer[29], 29);
    // Now nothing precedes the failure, so the result is -1 and not the 0 that would mean the end.
    EXPECT_EQ(file.read(buffer, 1), -1);
    // The failure does not stick: a move back to readable bytes makes the File usable again.
    ASSERT_TRUE(file.seek(5, SeekOrigin::begin));
    EXPECT_EQ(file.read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 5);
}

TEST(FileOnSource, NullSourceOpensNothingAndCloseLetsTheSourceGo)
{
    File file;
    EXPECT_FALSE(file.open(nullptr));
    EXPECT_FALSE(file.isOpen());

    auto source = std::make_shared<MemorySource>(countingBytes(4));
    ASSERT_TRUE(file.open(source));
    // One reference is the test's own, the other the File's.
    EXPECT_EQ(source.use_count(), 2);
    File moved(std::move(file));
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(moved.isOpen());
    moved.close();
    EXPECT_EQ(source.use_count(), 1);
    EXPECT_EQ(moved.size(), 0u);
}

// Unlike openOn, this expects nothing of open, so a null source yields a closed File for the
// refusal test.
File fileOver(std::shared_ptr<platform::ByteSource> source)
{
    File file;
    file.open(std::move(source));
    return file;
}

TEST(SourceDecoder, DecodesTheBytesTheNamedFileDecodesTo)
{
    zolftest::RandomStreamOptions options;
    options.seed = 14;
    // 531 frames, a multiple of neither 4 nor 64, so the stream does not end on such a boundary.
    options.recordedFrames = 2 * 4 * 64 + 19;
    const Bytes stream = zolftest::buildZolfFile(zolftest::randomStream(options));
    const auto path = zolftest::writeTempFile(stream, "stream.wav");
    // One source serves the probe and both decoders without rewinding: readAt is given its
    // position, and each File keeps its own.
    const auto source = std::make_shared<MemorySource>(stream, 333);

    const StreamDescription description = probeStream(source);
    EXPECT_EQ(description.isZolf, 1);
    EXPECT_EQ(description.sampleRate, 44100);

    for (int factor : {1, 4}) {
        SCOPED_TRACE(factor);
        zolf::OpenedDecoder opened = zolf::openStreamDecoder(fileOver(source), factor, 16, 32);
        ASSERT_NE(opened.reader, nullptr);
        // After release the smart pointer no longer owns the reader, so the handle has to reach
        // closeDecoder, and its last fault has to be read before that.
        IReader* handle = opened.reader.release();
        Bytes decoded;
        std::uint8_t buffer[1000];
        // Zero and negative results both end the loop, so the fault checked below is what tells a
        // finished stream from a broken one.
        for (int got; (got = readDecoder(buffer, sizeof buffer, handle)) > 0;)
            decoded.insert(decoded.end(), buffer, buffer + got);
        EXPECT_EQ(handle->getLastFault(), ZOLFover::DecodeFault::endOfStream);
        closeDecoder(handle);
        EXPECT_EQ(decoded, zolftest::decodeAll(path, factor, 16, 32));
    }
}

TEST(SourceDecoder, RefusesWhatIsNotAStream)
{
    // The null source leaves the File closed, which is reported differently from readable bytes
    // that hold no stream, as below.
    EXPECT_EQ(zolf::openStreamDecoder(fileOver(nullptr), 1, 16, 32).fault, zolf::OpenFault::cannotOpenFile);

    const Bytes plain = zolftest::buildPlainWave(1, 44100, 16, Bytes(64));
    const zolf::OpenedDecoder opened = zolf::openStreamDecoder(fileOver(std::make_shared<MemorySource>(plain)), 1, 16, 32);
    EXPECT_EQ(opened.reader, nullptr);
    EXPECT_EQ(opened.fault, zolf::OpenFault::notZolfStream);
    EXPECT_EQ(probeStream(std::make_shared<MemorySource>(plain)).isZolf, 0);
}

} // namespace
