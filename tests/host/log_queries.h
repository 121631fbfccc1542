#pragma once

#include <cstddef>
#include <vector>

#include "tests/host/host_session.h"

// Questions the host tests ask of a play's call log.
namespace zolfhosttest {

// The first line at or after `from` that is `who call`; log.size() if none.
std::size_t indexOf(const Log& log, const char* who, const char* call, std::size_t from = 0);
std::size_t lastIndexOf(const Log& log, const char* who, const char* call);

// The room the output had for each Write: what the last CanWrite reported,
// less what was written since (nothing else fills the output).
std::vector<int> roomAtEachWrite(const Log& log);

// What every complete play through the engine shows: writes of whole frames
// within the output's limit, EOF only once the output has played it all,
// and a Stop afterwards that returns at once and closes everything.
void expectCleanEngineRun(const Log& play, int bytesPerFrame, double durationMs);

} // namespace zolfhosttest
