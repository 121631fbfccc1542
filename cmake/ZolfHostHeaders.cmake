# Header-only libraries taken from the build machine's Debian packages for
# every target, the cross builds' too: only the library's own folder comes
# onto the include path, through a link in the build tree, never the host's
# whole /usr/include, whose C library headers are not the target's.
#
#   zolf_host_headers(TARGET FOLDER PACKAGE)
#
# makes the interface library TARGET whose include path holds
# /usr/include/FOLDER as FOLDER; PACKAGE names the Debian package that
# brings it, for the message when it is missing.
function(zolf_host_headers target folder package)
  if(TARGET ${target})
    return()
  endif()
  set(source "/usr/include/${folder}")
  if(NOT IS_DIRECTORY "${source}")
    message(FATAL_ERROR "${source} not found: install ${package} (scripts/install-deps.sh)")
  endif()
  set(root "${CMAKE_BINARY_DIR}/host-headers/${folder}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${source}" "${root}/${folder}" SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE "${root}")
endfunction()
