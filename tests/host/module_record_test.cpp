// The module record and the members that describe the plugin, as the host
// sees them after loading in_zolf.dll.
#include <gtest/gtest.h>

#include "tests/host/host_session.h"

namespace zolfhosttest {
namespace {

// One host run answers for the whole module: --inspect makes the host log the module record and
// call the descriptive members, and one --claims per path asks whether the plugin takes that file.
// The checks then pick lines out of the log by source and event name and compare their values as
// text, so quoted strings keep their quotes in the expected values.
TEST(ModuleRecord, TextsFlagsAndDescriptiveMembers)
{
    struct Claim {
        const wchar_t* name;
        int claimed;
    };
    // Case does not matter and only the last extension of the file name counts: song.wav.bak is
    // refused, and so is C:\take.wav\song, where .wav belongs to a directory.
    const Claim claims[] = {
        {L"C:\\music\\song.wav", 1}, {L"SONG.WAV", 1},         {L"Song.Wav", 1},
        {L"song.wave", 0},          {L"song.wav.bak", 0},     {L"song", 0},
        {L"C:\\take.wav\\song", 0}, {L"C:\\music\\song.mp3", 0},
    };
    std::vector<std::wstring> arguments = {L"--inspect"};
    for (const Claim& claim : claims) {
        arguments.push_back(L"--claims");
        arguments.push_back(claim.name);
    }
    const HostRun run = runHost(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.logText;

    const Log record = linesOf(run.log, "note", "record");
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].value("version"), "0x0F000100");
    EXPECT_EQ(record[0].value("description"), "\"ZOLF input plugin v0.0 (x86)\"");
    EXPECT_EQ(record[0].value("extensions"), "\"WAV|ZOLF Audio File (*.WAV)\"");
    EXPECT_EQ(record[0].value("seekable"), "1");
    EXPECT_EQ(record[0].value("usesOutput"), "1");
    EXPECT_EQ(record[0].value("hostMembersEmpty"), "1");

    const Log claimed = linesOf(run.log, "zolf", "IsOurFile");
    // The answers carry no key here and are paired with the table by position, so the counts must
    // agree before claims[i] is used.
    ASSERT_EQ(claimed.size(), std::size(claims));
    for (std::size_t i = 0; i < claimed.size(); ++i)
        EXPECT_EQ(claimed[i].resultValue(), claims[i].claimed) << claimed[i].text;

    EXPECT_EQ(linesOf(run.log, "zolf", "GetFileInfo").at(0).value("untouched"), "1");
    EXPECT_EQ(linesOf(run.log, "zolf", "InfoBox").at(0).resultValue(), 0);

    // InfoBox, About and Config, in that order; MB_OK is 0.
    ASSERT_EQ(linesOf(run.log, "note", "MessageBoxW").at(0).value("redirected"), "1");
    const Log boxes = linesOf(run.log, "box", "MessageBoxW");
    ASSERT_EQ(boxes.size(), 3u);
    const std::string aboutCaption = "\"About ZOLF Player Winamp plugin\"";
    const std::string aboutText = "\"ZOLF Player Winamp plugin, by Kestrin\"";
    // InfoBox and About show the same box, hence two equal rows before the one for Config.
    const std::string expected[3][2] = {
        {aboutCaption, aboutText}, {aboutCaption, aboutText}, {"\"Configuration\"", "\".WAV files\""}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].value("owner"), "main");
        EXPECT_EQ(boxes[i].value("type"), "0");
        EXPECT_EQ(boxes[i].value("caption"), expected[i][0]);
        EXPECT_EQ(boxes[i].value("text"), expected[i][1]);
    }
}

} // namespace
} // namespace zolfhosttest
