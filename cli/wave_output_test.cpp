/*
 * Checks the choice of container, file type and bit depth against tables of inputs and expected
 * results, and checks WaveWriter by what lands in real temporary files. The choosing tests open no
 * file. The writer tests open the descriptor themselves, keep the writer in an inner scope so that
 * it is gone before they close that descriptor, and judge the result by raw bytes, by libsndfile's
 * reading of the samples, or by the error finish() throws.
 */
#include "wave_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include "cli_error.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using zolfcli::WaveContainer;

// The size rule outranks the format rule: two channels of 32 bits are extensible at 1000 bytes but
// RF64 at 12 GiB. The switch falls between 4 GiB - 8192 and 4 GiB - 100, below 4 GiB itself,
// because the 32-bit RIFF size counts header bytes as well as samples.
TEST(ChooseContainer, ExtensibleBeyondStereo16AndRf64Past4GiB)
{
    const std::uint64_t fourGiB = std::uint64_t{1} << 32;
    const struct {
        int channels;
        int bits;
        std::uint64_t bytes;
        WaveContainer container;
    } cases[] = {
        {1, 8, 1000, WaveContainer::wave},
        {2, 16, 1000, WaveContainer::wave},
        {2, 32, 1000, WaveContainer::waveExtensible},
        {1, 32, 1000, WaveContainer::waveExtensible},
        {3, 16, 1000, WaveContainer::waveExtensible},
        {6, 8, 1000, WaveContainer::waveExtensible},
        {2, 16, fourGiB - 8192, WaveContainer::wave},
        {2, 32, fourGiB - 8192, WaveContainer::waveExtensible},
        {2, 16, fourGiB - 100, WaveContainer::rf64},
        {2, 32, fourGiB * 3, WaveContainer::rf64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zolfcli::chooseContainer(c.channels, c.bits, c.bytes), c.container)
            << c.channels << " x " << c.bits << " bits, " << c.bytes << " bytes";
}

// A given type wins over the extension, and upper and lower case match alike. Just the last part
// of the path is searched for an extension, so dir.flac/song falls back to WAVE, as do "-" and
// .hidden.
TEST(ChooseFileType, TypeNameFirstThenExtensionElseWaveAndNoOtherExtension)
{
    const struct {
        const char* type;
        const char* output;
        WaveContainer container;
    } cases[] = {
        {"", "song.flac", WaveContainer::flac},     {"", "SONG.FLAC", WaveContainer::flac},
        {"", "song.w64", WaveContainer::w64},       {"", "song.rf64", WaveContainer::rf64},
        {"", "song.aif", WaveContainer::aiff},      {"", "song.aiff", WaveContainer::aiff},
        {"", "song.wav", WaveContainer::wave},      {"", "song.WAVE", WaveContainer::wave},
        {"", "song", WaveContainer::wave},          {"", "dir.flac/song", WaveContainer::wave},
        {"", "-", WaveContainer::wave},             {"flac", "song.wav", WaveContainer::flac},
        {"WAV", "song.flac", WaveContainer::wave},  {"aiff", "-", WaveContainer::aiff},
        {"wav", "song.mp3", WaveContainer::wave},   {"", ".hidden", WaveContainer::wave},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zolfcli::chooseFileType(c.type, c.output), c.container) << "'" << c.type << "' " << c.output;
    // An unknown type name is refused even though the output's extension alone would have been
    // accepted.
    EXPECT_THROW(zolfcli::chooseFileType("ogg", "song.wav"), zolfcli::CliError);
    // A name that says another type is refused unless --type says what to write.
    EXPECT_THROW(zolfcli::chooseFileType("", "song.mp3"), zolfcli::CliError);
    EXPECT_THROW(zolfcli::chooseFileType("", "song.ogg"), zolfcli::CliError);
}

// Without a request the decoded depth is kept, except that FLAC turns 32 bits into 24. An explicit
// 32 for FLAC must throw, not be lowered silently.
TEST(ChooseFileBits, TwentyFourOnRequestAndForFlacOfThirtyTwo)
{
    const struct {
        WaveContainer container;
        int decodedBits;
        std::optional<int> requested;
        int fileBits; // 0: refused
    } cases[] = {
        {WaveContainer::wave, 32, std::nullopt, 32}, {WaveContainer::wave, 32, 24, 24},
        {WaveContainer::wave, 16, 16, 16},           {WaveContainer::wave, 8, std::nullopt, 8},
        {WaveContainer::aiff, 32, 24, 24},           {WaveContainer::flac, 32, std::nullopt, 24},
        {WaveContainer::flac, 32, 24, 24},           {WaveContainer::flac, 16, 16, 16},
        {WaveContainer::flac, 8, std::nullopt, 8},   {WaveContainer::flac, 32, 32, 0},
    };
    for (const auto& c : cases) {
        if (c.fileBits == 0)
            EXPECT_THROW(zolfcli::chooseFileBits(c.container, c.decodedBits, c.requested), zolfcli::CliError);
        else
            EXPECT_EQ(zolfcli::chooseFileBits(c.container, c.decodedBits, c.requested), c.fileBits)
                << static_cast<int>(c.container) << " " << c.decodedBits;
    }
}

std::string wholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    // Inserting an empty buffer sets the fail bit on `bytes`, yet str() still returns an empty
    // string, so an empty file reads as no bytes.
    bytes << in.rdbuf();
    return bytes.str();
}

// A WAVE file of `samples` written the way a stream gets it (header first,
// then the samples, no seek) or the way a seekable file does.
std::string writtenWave(const zolfcli::WaveFormat& format, const std::vector<std::uint8_t>& samples, bool asStream)
{
    const std::filesystem::path file = zolftest::tempPath(asStream ? "stream.wav" : "file.wav");
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    // ASSERT_GE would not compile here, because a fatal assertion needs a function that returns
    // void.
    EXPECT_GE(fd, 0);
    {
        // The byte count as fourth argument is what makes the writer treat the descriptor as a
        // stream.
        zolfcli::WaveWriter writer = asStream ? zolfcli::WaveWriter(fd, "out", format, samples.size())
                                              : zolfcli::WaveWriter(fd, "out", format);
        // In two parts, as the decode hands them over.
        const std::size_t frame = static_cast<std::size_t>(format.channels * format.bitsPerSample / 8);
        // Rounds the first part down to whole frames. The 999 bytes of 8-bit mono split into 499
        // and 500, the 9600 bytes of four 32-bit channels (16 per frame) into 4800 twice, and the
        // empty case makes two writes of nothing.
        const std::size_t half = samples.size() / 2 / frame * frame;
        writer.write(samples.data(), half);
        writer.write(samples.data() + half, samples.size() - half);
        writer.finish();
    }
    ::close(fd);
    return wholeFile(file);
}

// The header a stream gets first is the one a seekable file ends up with, in
// each container.
TEST(WaveWriter, AStreamGetsTheBytesOfASeekableFile)
{
    const struct {
        zolfcli::WaveFormat format;
        std::size_t bytes;
    } cases[] = {
        {{2, 44100, 16, WaveContainer::wave}, 4800},
        {{1, 48000, 8, WaveContainer::wave}, 999},
        {{4, 96000, 32, WaveContainer::waveExtensible}, 9600},
        {{2, 192000, 32, WaveContainer::rf64}, 4800},
        {{2, 44100, 16, WaveContainer::wave}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> samples(c.bytes);
        // The pattern runs 3, 10, 17 and repeats only after 256 bytes, as 7 and 256 share no
        // factor, so swapped or slightly shifted bytes show up.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const std::string inFile = writtenWave(c.format, samples, false);
        EXPECT_EQ(writtenWave(c.format, samples, true), inFile)
            << c.format.channels << " x " << c.format.bitsPerSample << " bits, " << c.bytes << " bytes";
        // Two files without samples would also be equal; this rules that out and demands a header
        // even for zero bytes.
        EXPECT_GT(inFile.size(), c.bytes);
    }
}

// Its header already promised the length, so a stream that falls short is an
// error.
TEST(WaveWriter, AStreamShortOfItsLengthFails)
{
    const std::filesystem::path file = zolftest::tempPath("short.wav");
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<std::uint8_t> samples(400);
    {
        // Promises 800 bytes, or 200 frames of 4, and delivers 400. The write itself has to
        // succeed; finish() is where the shortfall must be reported.
        zolfcli::WaveWriter writer(fd, "out", {2, 44100, 16, WaveContainer::wave}, 800);
        writer.write(samples.data(), samples.size());
        EXPECT_THROW(writer.finish(), zolfcli::CliError);
    }
    ::close(fd);
}

} // namespace

namespace {

// Every sample libsndfile reads back from `file`, in the top bits of an int.
std::vector<int> readBack(const std::filesystem::path& file)
{
    // libsndfile expects the format field to be zero when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    if (sound == nullptr)
        return {};
    std::vector<int> samples(static_cast<std::size_t>(info.frames * info.channels));
    // Shrinks the vector to the count really read, so a file cut short fails the comparison by its
    // size.
    samples.resize(static_cast<std::size_t>(sf_read_int(sound, samples.data(), static_cast<sf_count_t>(samples.size()))));
    sf_close(sound);
    return samples;
}

// A write of more samples than are converted at once, in frames of three
// channels that do not divide that slice, reaches the file whole and exact.
TEST(WaveWriter, ConvertedSamplesOfAnyChannelCountArriveWhole)
{
    const int channels = 3;
    // Makes 210003 samples, or 840012 bytes at four bytes each.
    const int frames = 70001;
    std::vector<std::uint8_t> bytes;
    std::vector<int> expected;
    for (int i = 0; i < channels * frames; ++i) {
        // Odd values of both signs, where truncation and flooring differ.
        const auto magnitude = static_cast<std::int32_t>(std::int64_t{i} * 2654435 % 0x7FFFFF00 + 1);
        const std::int32_t value = i % 2 == 0 ? -magnitude : magnitude;
        // Appends the sample as 32-bit little-endian: 2654436 (0x002880E4) becomes E4 80 28 00.
        // The cast to unsigned keeps the shifts free of sign bits.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
        // Division truncates toward zero, as the conversion to 24 bits must. The first value, -1,
        // is expected as 0, where flooring would give -256; the second, 2654436, becomes 2654208.
        expected.push_back(value / 256 * 256);
    }
    for (WaveContainer container : {WaveContainer::flac, WaveContainer::waveExtensible, WaveContainer::aiff}) {
        const std::filesystem::path file = zolftest::tempPath("converted");
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        {
            // Asks for a 24-bit file while write() is handed 32-bit samples, which is what forces
            // the conversion.
            zolfcli::WaveWriter writer(fd, "out", {channels, 96000, 24, container});
            writer.write(bytes.data(), bytes.size());
            writer.finish();
        }
        ::close(fd);
        EXPECT_TRUE(readBack(file) == expected) << static_cast<int>(container);
        std::filesystem::remove(file);
    }
}

} // namespace
