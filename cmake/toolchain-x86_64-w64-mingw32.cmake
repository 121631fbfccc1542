# Cross-compiles for 64-bit Windows (libzolf's DLL for 64-bit programs)
# with MinGW-w64; its floating point is SSE2, as on x86-64 Linux. The tests
# run under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZOLF_MINGW_PREFIX x86_64-w64-mingw32)

include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake")
