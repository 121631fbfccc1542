# Options for everything the project itself compiles, applied by directory so
# that cli/, bench/ and plugin/ pick them up without repeating them.
#
# The native and the win32 builds must produce the same samples, so the
# compiler may never fuse a multiply and an add into one FMA (which rounds
# once instead of twice). -ffast-math is never used, for the same reason.
add_compile_options(-Wall -Wextra -ffp-contract=off)
if(ZOLF_WERROR)
  add_compile_options(-Werror)
endif()

# GCC 12 at -O3 (Release) warns of overlapping copies inside libstdc++'s
# std::string concatenation that cannot happen (GCC bug 105329); the warning
# stays, but does not stop a Release build with warnings as errors.
if(ZOLF_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-error=restrict)
endif()

# Everything compiled for the browser shares the WebAssembly flags, so that
# libzolf, the core and the web player's binding are built alike.
# WebAssembly has no extended precision: every double operation rounds as
# on x86-64 with SSE2. Exceptions are WebAssembly's own, so the core's try
# blocks cost nothing on the way. The core's SSE2 paths, through
# Emscripten's SSE2 header, become WebAssembly SIMD: the same operations on
# the same pairs, in the same order.
if(EMSCRIPTEN)
  set(ZOLF_WASM_EXCEPTIONS -fwasm-exceptions)
  set(ZOLF_WASM_SIMD -msimd128 -msse2 -flto)
  add_compile_options(${ZOLF_WASM_EXCEPTIONS} ${ZOLF_WASM_SIMD})
endif()
