# What cmake --install puts in place of libzolf, on Linux and on Windows
# alike, below the directories GNUInstallDirs (and ZolfInstall.cmake's
# multiarch libdir) name:
#   lib/libzolf.so.0* (Linux) or bin/libzolf-0.dll (Windows)    (lib)
#   include/zolf/, libzolf.a, libzolf.so or libzolf.dll.a,
#   lib/pkgconfig/zolf.pc, lib/cmake/zolf/                      (dev)
# zolf_library_permissions, when set, are the installed libraries' modes.
set(ZOLF_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/zolf")
set(ZOLF_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(ZOLF_PACKAGING_BINARY_DIR "${PROJECT_BINARY_DIR}/packaging")
if(NOT TARGET zolf_shared)
  return()
endif()

set(zolf_permissions "")
if(zolf_library_permissions)
  set(zolf_permissions PERMISSIONS ${zolf_library_permissions})
endif()
install(TARGETS zolf_shared zolf_static EXPORT zolfTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT lib
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT lib
    ${zolf_permissions}
    NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT dev
    ${zolf_permissions})
# --strip (and cpack) strip programs and shared libraries only; the static
# library loses its debug sections too, as Debian ships static libraries.
set(zolf_archive "${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:zolf_static>")
string(CONFIGURE [[
  if(CMAKE_INSTALL_DO_STRIP)
    set(archive "@zolf_archive@")
    if(NOT IS_ABSOLUTE "${archive}")
      set(archive "${CMAKE_INSTALL_PREFIX}/${archive}")
    endif()
    execute_process(COMMAND "@CMAKE_STRIP@" --strip-debug --enable-deterministic-archives
      "$ENV{DESTDIR}${archive}" COMMAND_ERROR_IS_FATAL ANY)
  endif()]] zolf_strip_archive @ONLY)
install(CODE "${zolf_strip_archive}" COMPONENT dev)
install(FILES ${ZOLF_PUBLIC_HEADERS}
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/zolf" COMPONENT dev)

# pkg-config: the file finds its prefix from where it lies, so the same
# file serves every prefix given to cmake --install.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZOLF_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(ZOLF_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH zolf_pc_up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" zolf_pc_up "${zolf_pc_up}")
  set(ZOLF_PC_PREFIX "\${pcfiledir}/${zolf_pc_up}")
  set(ZOLF_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZOLF_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(ZOLF_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# -lzolf finds the import library before libzolf.a, so a program built with
# these flags uses the DLL and must see the calls as imported from it.
set(ZOLF_PC_DEFINES "")
if(WIN32)
  set(ZOLF_PC_DEFINES " -DZOLF_SHARED")
endif()
# Only the encoder needs libsoxr.
set(ZOLF_PC_REQUIRES_PRIVATE "")
if(ZOLF_ENCODER)
  set(ZOLF_PC_REQUIRES_PRIVATE "soxr")
endif()
# libzolf.a is C++ inside: a C program links it with the C compiler,
# which leaves out the C++ runtime, so pkg-config --static and
# zolf::zolf_static name it (the C++ compiler's own libraries less the C
# driver's).
set(ZOLF_CXX_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_ITEM ZOLF_CXX_RUNTIME c gcc gcc_s)
list(REMOVE_DUPLICATES ZOLF_CXX_RUNTIME)
list(TRANSFORM ZOLF_CXX_RUNTIME PREPEND "-l" OUTPUT_VARIABLE zolf_cxx_runtime_flags)
list(JOIN zolf_cxx_runtime_flags " " ZOLF_PC_CXX_RUNTIME)

configure_file("${ZOLF_PACKAGING_DIR}/zolf.pc.in" "${ZOLF_PACKAGING_BINARY_DIR}/zolf.pc" @ONLY)
install(FILES "${ZOLF_PACKAGING_BINARY_DIR}/zolf.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT dev)

# The CMake package: find_package(zolf) gives zolf::zolf (shared) and
# zolf::zolf_static.
set(ZOLF_STATIC_NEEDS_SOXR ${ZOLF_ENCODER})
include(CMakePackageConfigHelpers)
configure_package_config_file("${ZOLF_PACKAGING_DIR}/zolfConfig.cmake.in"
  "${ZOLF_PACKAGING_BINARY_DIR}/zolfConfig.cmake"
  INSTALL_DESTINATION "${ZOLF_CMAKE_PACKAGE_DIR}")
write_basic_package_version_file("${ZOLF_PACKAGING_BINARY_DIR}/zolfConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES "${ZOLF_PACKAGING_BINARY_DIR}/zolfConfig.cmake" "${ZOLF_PACKAGING_BINARY_DIR}/zolfConfigVersion.cmake"
  DESTINATION "${ZOLF_CMAKE_PACKAGE_DIR}" COMPONENT dev)
install(EXPORT zolfTargets NAMESPACE zolf:: FILE zolfTargets.cmake
  DESTINATION "${ZOLF_CMAKE_PACKAGE_DIR}" COMPONENT dev)
