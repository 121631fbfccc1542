# Cross-compiles for 32-bit Windows (the Winamp plugin target) with MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The -posix variants use the pthread thread model; the default -win32 ones
# lack std::mutex and std::thread, which GoogleTest needs.
set(ZOLF_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${ZOLF_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOLF_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZOLF_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOLF_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 instead of x87 so that float results match the x86-64 build.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Link the GCC runtime, libstdc++ and winpthread statically: the binaries
# then need nothing beyond the DLLs every Windows ships.
set(ZOLF_MINGW_STATIC "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${ZOLF_MINGW_STATIC}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZOLF_MINGW_STATIC}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZOLF_MINGW_STATIC}")

# Lets ctest (and gtest_discover_tests) run the .exe files under Wine, in a
# prefix private to this build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--prefix;${CMAKE_BINARY_DIR}/wineprefix")
