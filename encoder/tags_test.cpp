// Tags go from the input file into the stream, where every reader of the
// stream still reads it: our own parser (the decoder and the players' probe)
// and libsndfile, for the audio of its data chunk.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <vector>

#include "encoder/encode_file.h"
#include "platform/file.h"
#include "stream/stream_description.h"
#include "stream/stream_parser.h"
#include "stream/stream_tags.h"
#include "tests/support/zolf_file_builder.h"

namespace {

using namespace ZOLFencoding;

std::filesystem::path taggedWave(const std::string& name, int format)
{
    const std::filesystem::path file = zolftest::tempPath(name);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    sf_set_string(sound, SF_STR_TITLE, "Fractal Étude");
    sf_set_string(sound, SF_STR_ARTIST, "The ZOLF authors");
    sf_set_string(sound, SF_STR_DATE, "2026");
    std::vector<short> samples(2 * 20000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(8000 * std::sin(0.01 * static_cast<double>(i)));
    sf_write_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(sound);
    return file;
}

std::vector<zolf::Tag> expectedTags()
{
    return {{*zolf::infoTagIdNamed("title"), "Fractal Étude"},
            {*zolf::infoTagIdNamed("artist"), "The ZOLF authors"},
            {*zolf::infoTagIdNamed("date"), "2026"}};
}

TEST(StreamTags, GoFromWaveAndFlacInputsIntoTheStreamWhichEveryReaderStillReads)
{
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}) {
        SCOPED_TRACE(format);
        const auto input = taggedWave((format & SF_FORMAT_FLAC) != 0 ? "tagged.flac" : "tagged.wav", format);
        const auto output = zolftest::tempPath("tagged.zolf.wav");
        encodeFile(input, output, EncodeSettings{});

        platform::File file(output);
        const StreamHeader header = parseStreamHeader(file);
        ASSERT_TRUE(isZolfStream(header));
        EXPECT_EQ(header.trueLength.frames, 20000u) << "the length chunk is still found";
        EXPECT_EQ(zolf::readStreamTags(file, header), expectedTags());
        EXPECT_EQ(probeStream(output).isZolf, 1);

        SF_INFO info{};
        SNDFILE* sound = sf_open(output.c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
        EXPECT_GT(info.frames, 0);
        sf_close(sound);
    }
}

TEST(StreamTags, ABrokenListEndsTheTagsAndHidesNothingElse)
{
    std::vector<zolf::Tag> tags = expectedTags();
    std::vector<std::uint8_t> list = zolf::encodeInfoList(tags);
    // Each truncation of the chunk's body gives a prefix of the tags.
    for (std::size_t cut = 4; cut + zolf::chunkHeaderBytes <= list.size(); ++cut) {
        const std::vector<zolf::Tag> got = zolf::decodeInfoList(list.data() + zolf::chunkHeaderBytes, cut);
        ASSERT_LE(got.size(), tags.size());
        for (std::size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_EQ(got[i], tags[i]);
    }
    EXPECT_TRUE(zolf::decodeInfoList(list.data() + zolf::chunkHeaderBytes, 3).empty());
}

} // namespace
