# What this build holds besides the decoder, for libzolf's zolf_features
# and zolf_build_string:
# - ZOLF_ENCODER: the encoder resamples with libsoxr and is built where the
#   target has it (PkgConfig::ZOLF_SOXR). The cross toolchain files point
#   pkg-config at the target's own files; Emscripten has no libsoxr.
# - ZOLF_THREADS: std::thread works everywhere but in a browser build
#   without pthreads.
option(ZOLF_WITH_ENCODER "Build the encoder (where libsoxr is found)" ON)
set(ZOLF_ENCODER OFF)
if(ZOLF_WITH_ENCODER AND NOT EMSCRIPTEN)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(ZOLF_SOXR QUIET IMPORTED_TARGET soxr)
  endif()
  if(ZOLF_SOXR_FOUND)
    set(ZOLF_ENCODER ON)
  else()
    message(STATUS "libsoxr not found for this target: libzolf is built without the encoder")
  endif()
endif()
set(ZOLF_THREADS ON)
if(EMSCRIPTEN AND NOT CMAKE_CXX_FLAGS MATCHES "-pthread|USE_PTHREADS")
  set(ZOLF_THREADS OFF)
endif()
