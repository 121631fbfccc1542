#pragma once

namespace platform {

// The cores this process may run on (its affinity mask where the system
// has one), at least one.
unsigned availableCores();

} // namespace platform
