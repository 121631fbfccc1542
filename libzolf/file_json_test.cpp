// zolf_file_json: one JSON object per file, the form zolf info --json prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "format/info_tags.h"
#include "tests/support/random_stream.h"
#include "tests/support/zolf_file_builder.h"
#include "zolf/zolf.h"

namespace {

namespace fs = std::filesystem;
using zolftest::Bytes;
using Json = nlohmann::ordered_json;

// Two super-frames of 64 base-rate frames, 8 kHz mono, with a title and a
// recorded length.
Bytes taggedStream(const std::string& title)
{
    zolftest::RandomStreamOptions options;
    options.seed = 11;
    options.sampleRate = 8000;
    options.channelCount = 1;
    options.framesPerSuperFrame = 2;
    options.samplesPerFrame = 32;
    options.superFrames = 2;
    // The two super-frames hold 2 x 64 = 128 frames, so a recorded length of 100 leaves 28 frames
    // of padding.
    options.recordedFrames = 100;
    options.lastChunk = zolf::encodeInfoList({{*zolf::infoTagIdNamed("title"), title}});
    return zolftest::buildZolfFile(zolftest::randomStream(options));
}

// Uses EXPECT and not ASSERT because ASSERT can only be used in a function that returns void. A
// null result becomes "", which no expected text matches.
std::string jsonOf(const Bytes& bytes, const char* name, int indent)
{
    const fs::path path = zolftest::writeTempFile(bytes, "facts.wav");
    zolf_file* file = zolf_file_open(path.string().c_str(), nullptr);
    EXPECT_NE(file, nullptr) << zolf_last_error();
    const char* text = zolf_file_json(file, name, indent);
    // The text belongs to the file, so it is copied before the close frees it.
    const std::string json = text != nullptr ? text : "";
    zolf_file_close(file);
    return json;
}

TEST(LibzolfFileJson, WritesAStreamsFactsInTheOrderZolfInfoPrintsThem)
{
    const Json json = Json::parse(jsonOf(taggedStream("Étude"), "song.wav", 2));
    // Joins the keys in the order they were parsed, which ordered_json keeps; plain nlohmann::json
    // would sort them. The conditional "recordedLengthIgnored" and "decoderFault" must be absent
    // here.
    std::string keys;
    for (const auto& item : json.items())
        keys += item.key() + " ";
    EXPECT_EQ(keys, "file isZolf fmt zolf mixer superFrames samplesPerSuperFrame samplesPerChannel undecodedSamples "
                    "paddingSamples durationSeconds outputRates upsampleFactors recordedLength tags ");
    EXPECT_EQ(json["file"], "song.wav");
    EXPECT_EQ(json["zolf"]["samplesPerFrame"], 32);
    EXPECT_EQ(json["mixer"], "NoneMixingChannels");
    EXPECT_EQ(json["samplesPerChannel"], 100);
    EXPECT_EQ(json["paddingSamples"], 28);
    EXPECT_EQ(json["durationSeconds"], 100.0 / 8000);
    // The factors stop at 16: 8000 x 16 = 128000 Hz, while 32 would give 256000 Hz, above
    // ZOLF_DEFAULT_MAX_RATE.
    EXPECT_EQ(json["outputRates"].dump(), "[8000,16000,32000,64000,128000]");
    EXPECT_EQ(json["upsampleFactors"].dump(), "[1,2,4,8,16]");
    EXPECT_EQ(json["recordedLength"].dump(), R"({"frames":100,"rate":8000})");
    EXPECT_EQ(json["tags"].dump(), R"({"title":"Étude"})");
}

TEST(LibzolfFileJson, IndentsAsAskedOrWritesOneLine)
{
    const std::string indented = jsonOf(taggedStream("x"), "a.wav", 2);
    // The first 24 characters reach the quote that opens the second key, so they cover the line
    // break, the two-space indent and the space after the colon.
    EXPECT_EQ(indented.substr(0, 24), "{\n  \"file\": \"a.wav\",\n  \"");
    const std::string line = jsonOf(taggedStream("x"), nullptr, -1);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.substr(0, 28), R"({"file":null,"isZolf":true,")");
    // Parsing both sides removes the layout: indent may change white space but no value.
    EXPECT_EQ(Json::parse(line), Json::parse(jsonOf(taggedStream("x"), nullptr, 4)));
}

// Older files hold tags in Latin-1: JSON cannot carry such bytes, so they
// are replaced, and the rest of the facts are there.
TEST(LibzolfFileJson, ReplacesTextThatIsNotUtf8)
{
    const Json json = Json::parse(jsonOf(taggedStream("Caf\xe9"), "latin.wav", -1));
    // The lone byte E9 becomes U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(json["tags"]["title"], "Caf\xef\xbf\xbd");
    EXPECT_EQ(json["superFrames"], 2);
}

TEST(LibzolfFileJson, TellsWhatAFileThatIsNotAStreamHolds)
{
    // Two channels of 16 bits make 4 bytes a frame, so 400 bytes are 100 frames, and 100 / 48000 s
    // is the duration expected below.
    const Bytes plain = zolftest::buildPlainWave(2, 48000, 16, Bytes(400, 7));
    Bytes cut = plain;
    // The samples end the file, so dropping 100 bytes leaves 300 of the 400 announced: 75 frames,
    // or 0.0015625 s.
    cut.resize(plain.size() - 100);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", plain,
         R"({"file":"f","isZolf":false,"notZolfReason":"its data chunk runs to the end of the file: there is no ZOLF)"
         R"( extension","wave":{"container":"WAVE","channels":2,"sampleRate":48000,"bitsPerSample":16,)"
         R"("samplesPerChannel":100,"durationSeconds":0.0020833333333333333}})"},
        {"cut", cut,
         R"({"file":"f","isZolf":false,"notZolfReason":"its data chunk announces 400 bytes, but the file holds 300)"
         R"( of them: the file is cut short","cutShort":{"announcedBytes":400,"heldBytes":300},"wave":{"container":)"
         R"("WAVE","channels":2,"sampleRate":48000,"bitsPerSample":16,"samplesPerChannel":75,"durationSeconds":)"
         R"(0.0015625}})"},
        {"not RIFF", Bytes{'f', 'L', 'a', 'C'},
         R"({"file":"f","isZolf":false,"notZolfReason":"it does not begin with RIFF ... WAVE"})"},
    };
    // Compares whole texts, so key order, number formatting and the absence of "cutShort" or
    // "wave" are checked too.
    for (const Case& c : cases)
        EXPECT_EQ(jsonOf(c.bytes, "f", -1), c.expected) << c.name;
    EXPECT_EQ(zolf_file_json(nullptr, "f", 2), nullptr);
}

} // namespace
