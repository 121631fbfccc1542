# Cross-compiles for 32-bit Windows (the Winamp plugin target) with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZOLF_MINGW_PREFIX i686-w64-mingw32)

# SSE2 instead of x87 so that float results match the x86-64 build.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake")
