# GoogleTest is built from the sources Debian ships (package googletest), so
# that the native and the cross-compiled test binaries use the same version.
set(ZOLF_GOOGLETEST_DIR "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
if(NOT EXISTS "${ZOLF_GOOGLETEST_DIR}/CMakeLists.txt")
  message(FATAL_ERROR
    "GoogleTest sources not found in ${ZOLF_GOOGLETEST_DIR}; "
    "run scripts/install-deps.sh or set ZOLF_GOOGLETEST_DIR")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${ZOLF_GOOGLETEST_DIR}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

# Listing a cross build's tests means running them under Wine or qemu:
# doing it at ctest time keeps the build itself free of both.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
