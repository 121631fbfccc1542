#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/host/scripted_output.h"

namespace zolfhost {

// Something the host does at a simulated time after Play.
struct Action {
    double atMs = 0;
    std::string name; // seek, pause, unpause, stop, query, members, volume, pan, eq, hang
    int value = 0;    // the time of seek and members, the volume, the pan
};

struct PlayItem {
    std::wstring file;
    std::vector<Action> actions; // in time order
};

struct Scenario {
    std::wstring pluginDir;     // holds in_zolf.dll and, optionally, in_wave.dll
    std::wstring logFile;       // empty: standard output
    std::wstring capturePrefix; // empty: no capture files
    OutputRules output;
    bool dspActive = false;
    double timeoutMs = 30000; // real time allowed per file
    bool inspect = false;
    std::vector<std::wstring> namesToClaim;
    std::vector<PlayItem> plays;
};

// Parses the command line (without the program name); on failure returns
// nothing and sets `error`.
std::optional<Scenario> parseScenario(const std::vector<std::wstring>& arguments, std::string& error);

extern const char* const usage;

} // namespace zolfhost
