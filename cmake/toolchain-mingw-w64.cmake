# What the two Windows toolchain files share: Debian's MinGW-w64 compilers
# for the target ZOLF_MINGW_PREFIX (i686-w64-mingw32, x86_64-w64-mingw32),
# a static runtime, and the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix variants use the pthread thread model; the default -win32 ones
# lack std::mutex and std::thread, which the decoder and GoogleTest need.
set(CMAKE_C_COMPILER   ${ZOLF_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOLF_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZOLF_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOLF_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the target's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${ZOLF_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Link the GCC runtime, libstdc++ and winpthread statically: the programs
# and DLLs then need nothing beyond the DLLs every Windows ships.
set(ZOLF_MINGW_STATIC "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${ZOLF_MINGW_STATIC}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZOLF_MINGW_STATIC}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZOLF_MINGW_STATIC}")

# Lets ctest (and gtest_discover_tests) run the .exe files under Wine, in a
# prefix private to this build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--prefix;${CMAKE_BINARY_DIR}/wineprefix")
