# Where cmake --install puts the Audacious plugin, and its Debian package
# (audacious-plugin-zolf). Included by cmake/ZolfInstall.cmake once the
# components are listed.

# Relative, so that it follows the prefix: Audacious looks for its input
# plugins in lib/<multiarch>/audacious/Input below the prefix of its own
# program.
set(ZOLF_AUDACIOUS_PLUGIN_DIR "${CMAKE_INSTALL_LIBDIR}/audacious/Input" CACHE PATH
  "Where cmake --install puts the Audacious plugin (relative: below the prefix)")

install(TARGETS audacious_zolf LIBRARY DESTINATION "${ZOLF_AUDACIOUS_PLUGIN_DIR}" COMPONENT audacious-plugin
  PERMISSIONS ${zolf_library_permissions})

list(APPEND zolf_components audacious-plugin)
set(zolf_package_audacious-plugin audacious-plugin-zolf)
set(CPACK_DEBIAN_AUDACIOUS-PLUGIN_PACKAGE_SECTION sound)
# The plugin interface of the Audacious it was built against; libaudcore's
# own version comes from its shared library's dependency.
set(CPACK_DEBIAN_AUDACIOUS-PLUGIN_PACKAGE_DEPENDS "audacious (>= ${AUDACIOUS_VERSION})")
set(CPACK_DEBIAN_AUDACIOUS-PLUGIN_DESCRIPTION "Audacious input plugin for ZOLF fractal audio
The zolf plugin lets Audacious play ZOLF streams, RIFF/WAVE files whose
fractal chunks render the audio at 2, 4 or 8 times the file's sample rate,
at the highest rate up to 192 kHz or at one chosen in its settings, with
the tags and length of the stream. Plain WAVE files are left to Audacious's
own plugins.")
