# What cmake --install and cpack put where on Windows: a folder to unpack
# anywhere, as `cpack -G ZIP` packs it (zolf-<version>-win64.zip, or
# -win32):
#   bin/libzolf-0.dll                         the library
#   bin/zolf.exe                              the command-line tool (64-bit)
#   licenses/                                 the libraries inside it:
#                                             their copyright and licences
#   include/zolf/, lib/libzolf.dll.a,
#   lib/libzolf.a, lib/pkgconfig/zolf.pc,
#   lib/cmake/zolf/                           building against it
#   LICENSE, README.txt                       what the folder holds
include(GNUInstallDirs)
include(ZolfInstallLibrary)

if(TARGET zolf)
  install(TARGETS zolf RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT cli)
  # zolf.exe carries libsndfile (LGPL), libFLAC, libogg, libvorbis and
  # libopus (BSD), whose licences travel with it.
  install(DIRECTORY "${ZOLF_WINDOWS_DEPS}/licenses/" DESTINATION licenses COMPONENT cli)
endif()

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${ZOLF_PACKAGING_DIR}/windows/README.txt"
  DESTINATION . COMPONENT doc)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(zolf_windows_arch win64)
else()
  set(zolf_windows_arch win32)
endif()
set(CPACK_PACKAGE_NAME zolf)
set(CPACK_PACKAGE_VENDOR "The ZOLF authors")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZOLF_HOMEPAGE}")
set(CPACK_PACKAGE_FILE_NAME "zolf-${PROJECT_VERSION}-${zolf_windows_arch}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The install as a MinGW user builds against it: docs/examples/decode.c on
# the installed DLL under Wine writes what it writes natively, and so do
# programs on the installed CMake package's two libraries. It needs the
# native build (ZOLF_NATIVE_BUILD, else build/native), as the web tests do.
if(ZOLF_BUILD_TESTS AND TARGET zolf_shared)
  add_test(NAME InstalledDll.DecodeExampleWritesWhatTheNativeBuildWrites
    COMMAND bash "${ZOLF_PACKAGING_DIR}/windows/installed_dll_test.sh"
      "${PROJECT_BINARY_DIR}" "${ZOLF_MINGW_PREFIX}" "${CMAKE_TOOLCHAIN_FILE}" "${PROJECT_BINARY_DIR}/installed-dll-test"
      ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
