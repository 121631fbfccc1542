/*
 * Turns the host's command line into a Scenario, or into an error text at the first argument that
 * doesn't fit. parseScenario walks the arguments once from left to right, and a shared index lets
 * an option consume the values after it. An --at belongs to the latest --play, so the order of
 * those two matters, while the other options set values for the whole run and may stand anywhere.
 * parseAction decides whether an action exists and whether it may carry a value, and the number
 * helpers accept a text only if all of it is a number.
 */
#include "tests/host/scenario.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace zolfhost {

const char* const usage =
    "usage: zolf_host [options] --play FILE [--at MS ACTION]... [--play FILE ...]\n"
    "Plays each FILE through in_zolf.dll and a simulated output, logging every call.\n"
    "  --plugin-dir DIR      where in_zolf.dll and in_wave.dll are (default: beside zolf_host.exe)\n"
    "  --log FILE            the call log (default: standard output)\n"
    "  --capture PREFIX      writes what each play wrote to the output as PREFIX-<n>.wav\n"
    "  --speed X             the output plays X times real time (default 1)\n"
    "  --buffer-ms MS        device buffer in ms (default 1000)\n"
    "  --buffer-bytes N      device buffer in bytes\n"
    "  --period-frames N     the device plays in periods of N frames (default 1024)\n"
    "  --refuse-rate HZ      Open refuses this rate (repeatable)\n"
    "  --refuse-bits BITS    Open refuses this sample width (repeatable)\n"
    "  --dsp                 dsp_isactive reports an active DSP plugin\n"
    "  --timeout-ms MS       real time allowed per file (default 30000)\n"
    "  --inspect             logs the module record, GetFileInfo, InfoBox, About and Config\n"
    "  --claims NAME         logs IsOurFile for NAME (repeatable)\n"
    "ACTION, at MS of simulated playback after Play: seek:MS pause unpause stop query\n"
    "  members[:MS] volume:V pan:P eq\n"
    "  hang (the output's next CanWrite never returns and holds the C runtime's heap lock)\n";

namespace {

// Parsing must stop exactly at the end of the text: "12x" leaves end on the x and is refused, and
// so is an empty text. value is written even on failure, so callers must look at the result first.
bool toNumber(const std::wstring& text, double& value)
{
    wchar_t* end = nullptr;
    value = std::wcstod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == L'\0';
}

bool toInt(const std::wstring& text, int& value)
{
    double number = 0;
    // A fraction is refused rather than rounded: 4.5 becomes 4, which differs, while "4.0" and
    // "1e3" pass. value stays untouched on failure.
    if (!toNumber(text, number) || number != static_cast<int>(number))
        return false;
    value = static_cast<int>(number);
    return true;
}

std::optional<Action> parseAction(double atMs, const std::wstring& text)
{
    // Without a colon find gives npos, and substr then takes the whole text as the name.
    // "seek:250" gives the name seek and the value 250.
    const std::size_t colon = text.find(L':');
    const std::wstring name = text.substr(0, colon);
    Action action;
    action.atMs = atMs;
    action.name.assign(name.begin(), name.end());
    // members stands in both lists because its time is optional and stays 0 when left out. A bare
    // "seek" and a "pause:1" are both refused.
    static const char* const plain[] = {"pause", "unpause", "stop", "query", "eq", "members", "hang"};
    static const char* const valued[] = {"seek", "volume", "pan", "members"};
    const bool hasValue = colon != std::wstring::npos;
    const auto named = [&](const char* const* list, std::size_t count) {
        return std::find_if(list, list + count, [&](const char* n) { return action.name == n; }) != list + count;
    };
    if (hasValue ? !named(valued, std::size(valued)) : !named(plain, std::size(plain)))
        return std::nullopt;
    if (hasValue && !toInt(text.substr(colon + 1), action.value))
        return std::nullopt;
    return action;
}

} // namespace

std::optional<Scenario> parseScenario(const std::vector<std::wstring>& arguments, std::string& error)
{
    Scenario scenario;
    std::size_t i = 0;
    // Moves the shared index only when an argument is left. It takes whatever comes next, even a
    // text that starts with two dashes.
    const auto next = [&](std::wstring& value) {
        if (i + 1 >= arguments.size())
            return false;
        value = arguments[++i];
        return true;
    };
    const auto fail = [&](const std::string& why) {
        error = why;
        return std::nullopt;
    };

    // The index lives outside the loop so that next can advance it; the loop's own step then goes
    // past the last value consumed.
    for (; i < arguments.size(); ++i) {
        const std::wstring& option = arguments[i];
        std::wstring value;
        int number = 0;
        double real = 0;
        if (option == L"--dsp") {
            scenario.dspActive = true;
        } else if (option == L"--inspect") {
            scenario.inspect = true;
        } else if (option == L"--at") {
            std::wstring actionText;
            // The order of the tests matters: the time must be taken and checked before the action
            // text after it is read.
            if (!next(value) || !toNumber(value, real) || !next(actionText))
                return fail("--at needs a time and an action");
            const auto action = parseAction(real, actionText);
            if (!action)
                return fail("unknown action");
            if (scenario.plays.empty())
                return fail("--at belongs to the --play before it");
            auto& actions = scenario.plays.back().actions;
            actions.push_back(*action);
            // The sort is stable so that actions at the same time keep their command line order.
            // Pause at 100, query at 50 and unpause at 100 become query, pause, unpause.
            std::stable_sort(actions.begin(), actions.end(),
                             [](const Action& a, const Action& b) { return a.atMs < b.atMs; });
        } else if (!next(value)) {
            // Each option handled below takes exactly one value, so it is read once here. An
            // unknown option as the last argument also ends here, before its name is compared,
            // hence the double message.
            return fail("missing value after an option, or unknown option");
        } else if (option == L"--play") {
            scenario.plays.push_back(PlayItem{value, {}});
        } else if (option == L"--plugin-dir") {
            scenario.pluginDir = value;
        } else if (option == L"--log") {
            scenario.logFile = value;
        } else if (option == L"--capture") {
            scenario.capturePrefix = value;
        } else if (option == L"--claims") {
            scenario.namesToClaim.push_back(value);
        } else if (option == L"--speed" && toNumber(value, real) && real > 0) {
            // In this and the following numeric branches a bad value makes the condition false, so
            // "--speed 0" falls through to the final else and ends the parse like an unknown
            // option.
            scenario.output.speed = real;
        } else if (option == L"--timeout-ms" && toNumber(value, real) && real > 0) {
            scenario.timeoutMs = real;
        } else if (option == L"--buffer-ms" && toInt(value, number) && number > 0) {
            scenario.output.bufferMs = number;
        } else if (option == L"--buffer-bytes" && toInt(value, number) && number > 0) {
            scenario.output.bufferBytes = number;
        } else if (option == L"--period-frames" && toInt(value, number) && number > 0) {
            scenario.output.periodFrames = number;
        } else if (option == L"--refuse-rate" && toInt(value, number)) {
            scenario.output.refusedRates.push_back(number);
        } else if (option == L"--refuse-bits" && toInt(value, number)) {
            scenario.output.refusedBits.push_back(number);
        } else {
            return fail("unknown option or bad value");
        }
    }
    // A run without any file is still valid when it inspects the module or asks about names.
    if (scenario.plays.empty() && !scenario.inspect && scenario.namesToClaim.empty())
        return fail("nothing to do");
    return scenario;
}

} // namespace zolfhost
