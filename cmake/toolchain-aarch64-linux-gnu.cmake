# Cross-compiles for 64-bit ARM Linux with Debian's GCC. GCC on AArch64
# fuses multiplies and adds unless told not to; the project's
# -ffp-contract=off (ZolfCompileOptions.cmake) tells it, so the samples are
# those of the x86-64 build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ZOLF_AARCH64_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER   ${ZOLF_AARCH64_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${ZOLF_AARCH64_PREFIX}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOLF_AARCH64_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the target's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${ZOLF_AARCH64_PREFIX}/pkgconfig:/usr/${ZOLF_AARCH64_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Lets ctest (and gtest_discover_tests) run the binaries under qemu, with
# the cross toolchain's loader and libraries. Tests that meet the emulator
# rather than a kernel know it by ZOLF_QEMU_USER.
set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-aarch64;-L;/usr/${ZOLF_AARCH64_PREFIX}")
set(CMAKE_CXX_FLAGS_INIT "-DZOLF_QEMU_USER=1")
