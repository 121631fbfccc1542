// Several decoders sharing out a stream's super-frames: output and faults
// that are those of one decoder reading in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decoding/parallel_decoder.h"
#include "platform/file.h"
#include "stream/stream_parser.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using ZOLFover::DecodeFault;

// A stream of many small super-frames, and the same stream with some of them
// cut short: the others keep their bytes.
struct Streams {
    // Odd and not a multiple of the 3, 4 or 8 threads used below, so no run over the whole stream
    // divides evenly among them.
    static constexpr std::uint32_t superFrames = 23;
    // Members initialise in declaration order, so the layout has to stand before the two files
    // built from it.
    zolftest::ZolfFileLayout layout = makeLayout();
    std::filesystem::path clean = zolftest::writeTempFile(zolftest::buildZolfFile(layout), "many.wav");
    std::filesystem::path damaged = zolftest::writeTempFile(zolftest::buildZolfFile(damage(layout)), "damaged.wav");

    static zolftest::ZolfFileLayout makeLayout()
    {
        zolftest::RandomStreamOptions options;
        options.seed = 31;
        options.superFrames = superFrames;
        options.framesPerSuperFrame = 2;
        options.samplesPerFrame = 32;
        return zolftest::randomStream(options);
    }

    // Takes the layout by value: the copy is cut and the member stays whole, so both files come
    // from the same random content.
    static zolftest::ZolfFileLayout damage(zolftest::ZolfFileLayout layout)
    {
        // The first and the last super-frame (22 of 0 to 22) and two neighbours, each reduced to a
        // single byte. isDamaged repeats this list, and the two must change together.
        for (const std::size_t k : {0, 7, 8, 22})
            layout.superFrames[k] = zolftest::Bytes{0x83};
        return layout;
    }
};

constexpr bool isDamaged(std::uint64_t k) { return k == 0 || k == 7 || k == 8 || k == 22; }

// Parses through a file object of its own, closed on return; the decoders then open the path
// themselves.
StreamHeader headerOf(const std::filesystem::path& path)
{
    platform::File file(path);
    return parseStreamHeader(file);
}

// One ParallelDecoder serves all the runs of a thread count, so its decoders carry their positions
// from run to run. The fault list starts at decodingError and the output at 0xEE, so an entry that
// decodeRun leaves unwritten does not pass for a good result.
TEST(ParallelDecoder, DeliversTheBytesOfOneDecoderReadingInOrder)
{
    const Streams streams;
    const StreamHeader header = headerOf(streams.clean);
    const zolftest::Bytes expected = zolftest::decodeAll(streams.clean, 4, 16, 32);
    for (const unsigned threads : {1u, 3u, 8u}) {
        zolf::ParallelDecoder decoder(streams.clean, header, 4, 32, threads);
        ASSERT_EQ(decoder.threadCount(), threads);
        const std::uint32_t bytes = decoder.geometry().superFrameBytes();
        // Checked before decoding, because decodeRun places super-frame k at k * bytes: the buffer
        // must hold 23 whole super-frames.
        ASSERT_EQ(expected.size(), std::size_t{Streams::superFrames} * bytes);
        // Runs of uneven lengths, so that threads meet super-frames out of
        // the order their decoders stand at.
        zolftest::Bytes decoded(expected.size(), 0xEE);
        std::vector<DecodeFault> faults(Streams::superFrames, DecodeFault::decodingError);
        // Runs start at 0, 1, 4, 9 and 16 with lengths 1, 3, 5, 7 and 9; the last is cut to 7,
        // which ends at super-frame 22. With 8 threads every run is shorter than the thread count.
        for (std::uint64_t first = 0, run = 1; first < Streams::superFrames; first += run, run += 2) {
            const std::uint64_t count = std::min<std::uint64_t>(run, Streams::superFrames - first);
            decoder.decodeRun(first, count, decoded.data() + first * bytes, faults.data() + first);
        }
        EXPECT_TRUE(decoded == expected) << threads << " threads";
        EXPECT_TRUE(std::all_of(faults.begin(), faults.end(), [](DecodeFault f) { return f == DecodeFault::none; }))
            << threads << " threads";
    }
}

// The expected bytes come from the undamaged stream, so a good super-frame must decode the same
// whatever happened to its neighbours, on one thread or four.
TEST(ParallelDecoder, ReportsEachBadSuperFrameAndDecodesTheOthers)
{
    const Streams streams;
    const zolftest::Bytes clean = zolftest::decodeAll(streams.clean, 2, 16, 16);
    const StreamHeader header = headerOf(streams.damaged);
    for (const unsigned threads : {1u, 4u}) {
        zolf::ParallelDecoder decoder(streams.damaged, header, 2, 16, threads);
        const std::uint32_t bytes = decoder.geometry().superFrameBytes();
        zolftest::Bytes decoded(clean.size());
        std::vector<DecodeFault> faults(Streams::superFrames, DecodeFault::decodingError);
        decoder.decodeRun(0, Streams::superFrames, decoded.data(), faults.data());
        for (std::uint64_t k = 0; k < Streams::superFrames; ++k) {
            if (isDamaged(k)) {
                EXPECT_EQ(faults[k], DecodeFault::codesPastData) << "super-frame " << k << ", " << threads;
                // The output bytes of a damaged super-frame are left unchecked; only its fault is
                // pinned.
                continue;
            }
            EXPECT_EQ(faults[k], DecodeFault::none) << "super-frame " << k << ", " << threads;
            EXPECT_EQ(std::memcmp(decoded.data() + k * bytes, clean.data() + k * bytes, bytes), 0)
                << "super-frame " << k << ", " << threads;
        }
        // A run checked without its output, as verify does.
        std::vector<DecodeFault> checked(5, DecodeFault::decodingError);
        // Goes back to super-frame 6 after a run that reached the end. Of 6 to 10, the damaged 7
        // and 8 must show up as checked[1] and checked[2], since faults are indexed from the start
        // of the run.
        decoder.decodeRun(6, 5, nullptr, checked.data());
        for (std::uint64_t i = 0; i < 5; ++i)
            EXPECT_EQ(checked[i] != DecodeFault::none, isDamaged(6 + i)) << "super-frame " << 6 + i;
    }
}

// The reason the first decoder was refused, with no second one to ask.
TEST(ParallelDecoder, AStreamNoDecoderOpensForThrowsItsRefusal)
{
    zolftest::ZolfFileLayout layout = Streams::makeLayout();
    // The header still has to parse with this zero, so that the refusal comes from the
    // ParallelDecoder constructor.
    layout.framesPerSuperFrame = 0;
    const auto path = zolftest::writeTempFile(zolftest::buildZolfFile(layout), "refused.wav");
    try {
        zolf::ParallelDecoder decoder(path, headerOf(path), 2, 16, 3);
        ADD_FAILURE() << "a decoder opened";
    } catch (const zolf::DecoderRefused& refused) {
        EXPECT_EQ(refused.fault(), zolf::OpenFault::zeroFramesPerSuperFrame);
        EXPECT_STREQ(refused.what(), "cannot decode at factor 2: frames per super-frame is 0");
    }
}

} // namespace
