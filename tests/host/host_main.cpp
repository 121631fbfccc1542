// zolf_host: a stand-in for the player that drives in_zolf.dll through the
// real Windows loader, for the end-to-end tests and for trying files by hand.
#include <cstdio>
#include <filesystem>

#include "tests/host/host_runner.h"

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::wstring> arguments(argv + 1, argv + argc);
    std::string error;
    auto scenario = zolfhost::parseScenario(arguments, error);
    if (!scenario) {
        std::fprintf(stderr, "zolf_host: %s\n%s", error.c_str(), zolfhost::usage);
        return 2;
    }
    if (scenario->pluginDir.empty()) {
        wchar_t self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        scenario->pluginDir = std::filesystem::path(std::wstring(self, length)).parent_path().wstring();
    }
    return zolfhost::runHost(*scenario);
}
