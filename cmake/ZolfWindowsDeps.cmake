# The libraries that zolf.exe writes its sound files through, which Debian
# ships for Linux only: libsndfile with FLAC, Ogg, Vorbis and Opus, static,
# as scripts/windows-deps.sh builds them into the build folder's
# windows-deps/.
#
#   zolf_windows_sndfile(TARGET)
#
# makes the interface library TARGET that compiles against libsndfile's
# header and links it with its codecs, in the order pkg-config's static
# flags give; configuring fails, saying what to run, when they are missing.
set(ZOLF_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/windows-deps" CACHE PATH
  "Where scripts/windows-deps.sh put libsndfile and its codecs for this Windows build")

function(zolf_windows_sndfile target)
  if(TARGET ${target})
    return()
  endif()
  set(pkgconfig_dir "${ZOLF_WINDOWS_DEPS}/lib/pkgconfig")
  get_filename_component(build_name "${CMAKE_BINARY_DIR}" NAME)
  if(NOT EXISTS "${pkgconfig_dir}/sndfile.pc")
    message(FATAL_ERROR "libsndfile for Windows not found in ${ZOLF_WINDOWS_DEPS}: zolf.exe writes its outputs "
      "through it. Build it first: bash scripts/windows-deps.sh ${build_name}")
  endif()
  find_package(PkgConfig REQUIRED)
  # The target's own .pc files and these alone, never the build machine's.
  set(saved_libdir "$ENV{PKG_CONFIG_LIBDIR}")
  set(ENV{PKG_CONFIG_LIBDIR} "${pkgconfig_dir}")
  pkg_check_modules(ZOLF_WINDOWS_SNDFILE REQUIRED QUIET sndfile)
  set(ENV{PKG_CONFIG_LIBDIR} "${saved_libdir}")
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${ZOLF_WINDOWS_SNDFILE_STATIC_INCLUDE_DIRS})
  # libFLAC builds with GCC's stack protector, whose runtime its flags do
  # not name.
  target_link_libraries(${target} INTERFACE ${ZOLF_WINDOWS_SNDFILE_STATIC_LDFLAGS} ssp)
endfunction()
