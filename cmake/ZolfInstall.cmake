# What cmake --install and cpack put where.
#
# Everything goes below the install prefix, in the layout of a Debian system:
#   bin/zolf                                the command-line tool       (cli)
#   share/man/man1/zolf.1.gz, completion    its page and bash completion (cli)
#   lib/<multiarch>/libzolf.so.0*           the shared library          (lib)
#   include/zolf/, libzolf.so, libzolf.a,
#   lib/<multiarch>/pkgconfig/zolf.pc,
#   lib/<multiarch>/cmake/zolf/             building against it         (dev)
#   lib/<multiarch>/gstreamer-1.0/          the GStreamer plugin        (gst-plugin)
#   lib/<multiarch>/audacious/Input/        the Audacious plugin        (audacious-plugin)
# Each component is one Debian package of `cpack -G DEB`: libzolf0,
# libzolf-dev, zolf, gstreamer1.0-zolf and audacious-plugin-zolf.

# The GStreamer plugin names the home page in its description of itself.
if(TARGET gstzolf)
  target_compile_definitions(gstzolf PRIVATE ZOLF_HOMEPAGE="${ZOLF_HOMEPAGE}")
endif()

# --- directories ------------------------------------------------------------
# GNUInstallDirs picks Debian's multiarch libdir only for the prefix /usr;
# the prefix given to `cmake --install --prefix` is not known here, so the
# multiarch libdir is taken for every prefix: /usr/local/lib/<multiarch> is
# on the loader's and pkg-config's paths too. A libdir chosen by the user
# (-DCMAKE_INSTALL_LIBDIR:PATH=...) is kept: only GNUInstallDirs' own
# default "lib" is replaced.
include(GNUInstallDirs)
get_property(zolf_libdir_help CACHE CMAKE_INSTALL_LIBDIR PROPERTY HELPSTRING)
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib"
   AND zolf_libdir_help STREQUAL "Object code libraries (lib)")
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
    "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})" FORCE)
  include(GNUInstallDirs)
endif()

# Relative, so that it follows the prefix; a user's own plugin folder, e.g.
# $HOME/.local/share/gstreamer-1.0/plugins, when given. The system's
# absolute plugin folder is never the default: an install below a prefix
# writes nothing outside it.
set(ZOLF_GST_PLUGIN_DIR "${CMAKE_INSTALL_LIBDIR}/gstreamer-1.0" CACHE PATH
  "Where cmake --install puts the GStreamer plugin (relative: below the prefix)")


# Compresses a document at build time as Debian ships them: gzip -9,
# without the name and time stamp, so that packages build reproducibly.
function(zolf_compress target input output)
  add_custom_command(OUTPUT "${output}"
    COMMAND gzip -9 -n -c "${input}" > "${output}"
    DEPENDS "${input}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()

# Libraries are not programs: Debian installs them without execute bits.
set(zolf_library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# --- libzolf ----------------------------------------------------------------
include(ZolfInstallLibrary)

# --- the command-line tool ------------------------------------------------------
if(TARGET zolf)
  install(TARGETS zolf RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT cli)

  # The manual page, written by help2man from the built tool's --help and
  # each command's, so that it never lags behind the options; compressed,
  # as Debian installs manual pages.
  find_program(ZOLF_HELP2MAN help2man)
  if(ZOLF_HELP2MAN)
    set(zolf_man "${ZOLF_PACKAGING_BINARY_DIR}/zolf.1")
    set(zolf_man_commands "${ZOLF_PACKAGING_BINARY_DIR}/zolf-commands.h2m")
    set(zolf_man_sections "${ZOLF_PACKAGING_BINARY_DIR}/zolf.h2m")
    configure_file("${ZOLF_PACKAGING_DIR}/zolf.h2m.in" "${zolf_man_sections}" @ONLY)
    add_custom_command(OUTPUT "${zolf_man}.gz"
      COMMAND bash "${ZOLF_PACKAGING_DIR}/man-commands.sh" "$<TARGET_FILE:zolf>" "${zolf_man_commands}"
      COMMAND "${ZOLF_HELP2MAN}" --no-info --no-discard-stderr --section=1
        "--name=inspect, decode, verify and encode ZOLF fractal audio streams"
        "--source=ZOLF ${PROJECT_VERSION}" "--manual=ZOLF manual"
        "--include=${zolf_man_sections}" "--include=${zolf_man_commands}"
        "--output=${zolf_man}" "$<TARGET_FILE:zolf>"
      COMMAND gzip -9 -n -f "${zolf_man}"
      DEPENDS zolf "${ZOLF_PACKAGING_DIR}/man-commands.sh" "${zolf_man_sections}"
      COMMENT "Writing the zolf manual page"
      VERBATIM)
    add_custom_target(zolf_man ALL DEPENDS "${zolf_man}.gz")
    install(FILES "${zolf_man}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT cli)
  else()
    message(STATUS "help2man not found: no zolf manual page (scripts/install-deps.sh installs it)")
  endif()

  install(FILES "${ZOLF_PACKAGING_DIR}/zolf.bash-completion"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME zolf COMPONENT cli)
endif()

# --- the GStreamer plugin -------------------------------------------------------
if(TARGET gstzolf)
  install(TARGETS gstzolf LIBRARY DESTINATION "${ZOLF_GST_PLUGIN_DIR}" COMPONENT gst-plugin
    PERMISSIONS ${zolf_library_permissions})
endif()

# --- documentation ----------------------------------------------------------------
# The licence in Debian's machine-readable copyright format, made from
# LICENSE so that the two never differ.
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" zolf_license_lines)
set(ZOLF_LICENSE_TEXT "")
set(zolf_license_started OFF)
foreach(line IN LISTS zolf_license_lines)
  if(line MATCHES "^Redistribution")
    set(zolf_license_started ON)
  endif()
  if(NOT zolf_license_started)
    continue()
  endif()
  if(line STREQUAL "")
    string(APPEND ZOLF_LICENSE_TEXT " .\n")
  else()
    string(APPEND ZOLF_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" ZOLF_LICENSE_TEXT "${ZOLF_LICENSE_TEXT}")
set(zolf_copyright "${ZOLF_PACKAGING_BINARY_DIR}/copyright")
configure_file("${ZOLF_PACKAGING_DIR}/copyright.in" "${zolf_copyright}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")

# share/doc/zolf: the licence, README and changelog of a plain install.
# The changelog goes in compressed, under the name Debian gives it.
set(zolf_changelog "${ZOLF_PACKAGING_BINARY_DIR}/changelog.gz")
zolf_compress(zolf_changelog "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${zolf_changelog}")
install(FILES "${zolf_copyright}" "${PROJECT_SOURCE_DIR}/README.md" "${zolf_changelog}"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT cli)

# --- Debian packages (cpack -G DEB) -----------------------------------------------
# The Debian package of each component.
set(zolf_components lib dev cli)
# The library's package is named after its soname, libzolf.so.0.
get_target_property(ZOLF_SOVERSION zolf_shared SOVERSION)
set(zolf_package_lib libzolf${ZOLF_SOVERSION})
set(zolf_package_dev libzolf-dev)
set(zolf_package_cli zolf)
if(TARGET gstzolf)
  list(APPEND zolf_components gst-plugin)
  set(zolf_package_gst-plugin gstreamer1.0-zolf)
endif()
if(TARGET audacious_zolf)
  include("${PROJECT_SOURCE_DIR}/audacious/install.cmake")
endif()

# Debian wants its own changelog, compressed, in every package's doc folder.
set(zolf_debian_changelog "${ZOLF_PACKAGING_BINARY_DIR}/changelog.Debian.gz")
zolf_compress(zolf_debian_changelog "${ZOLF_PACKAGING_DIR}/changelog.Debian" "${zolf_debian_changelog}")

# Each package carries the copyright and the Debian changelog in
# share/doc/<package>. Only a component's own install (which cpack does)
# puts them there: a plain install has share/doc/zolf alone.
foreach(component IN LISTS zolf_components)
  set(package "${zolf_package_${component}}")
  set(files "${zolf_debian_changelog}")
  if(NOT package STREQUAL "zolf")
    list(APPEND files "${zolf_copyright}")
  endif()
  install(FILES ${files} DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}"
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_PACKAGE_NAME zolf)
set(CPACK_PACKAGE_VENDOR "The ZOLF authors")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZOLF_HOMEPAGE}")
set(CPACK_PACKAGE_CONTACT "${ZOLF_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL ${zolf_components})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(zolf_debian_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZOLF_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZOLF_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
foreach(component IN LISTS zolf_components)
  string(TOUPPER "${component}" upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME "${zolf_package_${component}}")
endforeach()

set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
# The shlibs file tells packages built against libzolf.so.0 what to
# depend on; the trigger has libc rebuild the loader's cache.
configure_file("${ZOLF_PACKAGING_DIR}/libzolf0/shlibs.in" "${ZOLF_PACKAGING_BINARY_DIR}/libzolf0/shlibs" @ONLY)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA
  "${ZOLF_PACKAGING_BINARY_DIR}/libzolf0/shlibs" "${ZOLF_PACKAGING_DIR}/libzolf0/triggers")
set(CPACK_DEBIAN_LIB_DESCRIPTION "shared library for ZOLF fractal audio
libzolf decodes and encodes ZOLF streams: RIFF/WAVE files whose data chunk
plays as it is, and whose fractal chunks render the same audio at 2, 4 or 8
times the file's sample rate.
.
This package contains the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${zolf_package_lib} (= ${zolf_debian_version}), libsoxr-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files for libzolf, ZOLF fractal audio
libzolf decodes and encodes ZOLF streams: RIFF/WAVE files whose data chunk
plays as it is, and whose fractal chunks render the same audio at 2, 4 or 8
times the file's sample rate.
.
This package contains the C headers, the static library, the pkg-config
file and the CMake package (find_package(zolf)).")

set(CPACK_DEBIAN_CLI_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_CLI_DESCRIPTION "command-line tool for ZOLF fractal audio
zolf inspects, decodes, verifies and encodes ZOLF streams: RIFF/WAVE files
whose data chunk plays as it is, and whose fractal chunks render the same
audio at 2, 4 or 8 times the file's sample rate. It decodes to WAVE, FLAC,
Wave64, RF64 and AIFF.")

set(CPACK_DEBIAN_GST-PLUGIN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_GST-PLUGIN_DESCRIPTION "GStreamer plugin for ZOLF fractal audio
The zolf plugin gives GStreamer a typefinder for ZOLF streams and the
decoder element zolfdec, so that players built on GStreamer play a ZOLF
file at the highest rate their output accepts.")

include(CPack)
