#pragma once

#include "tests/host/scenario.h"

namespace zolfhost {

// Loads in_wave.dll (when present) and in_zolf.dll the way the player does,
// plays the scenario and writes the log and the captures. Returns the
// process exit code: 0 when the scenario ran, 3 when in_zolf.dll could not
// be loaded, 4 when no window for the plugins' messages could be made.
int runHost(const Scenario& scenario);

} // namespace zolfhost
