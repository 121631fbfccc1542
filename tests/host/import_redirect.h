#pragma once

#include <windows.h>

namespace zolfhost {

// Points a loaded module's import of `function` from `library` at
// `replacement`, so that the host sees the call instead of the system.
// False when the module does not import it by name.
bool redirectImport(HMODULE module, const char* library, const char* function, void* replacement);

} // namespace zolfhost
