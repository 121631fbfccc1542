# zolf_front_end(TARGET SHARED|STATIC): a program or plugin we ship on top
# of libzolf (the GStreamer plugin, the Python module, the command-line tool;
# the web player's binding once it is on the C API). It links libzolf,
# shared or static, and sees its public header, zolf/zolf.h, alone: the
# configure step fails when the target, or anything it links, puts the
# project's root or a folder of the core on its include path, or links a
# library of the core or the encoder. A front end that can include a header
# of the core sooner or later depends on it, and then no longer builds
# against an installed libzolf.
#
# Their tests may use the test support (zolf_test_support); the rule is for
# the shipped targets. It is checked once the whole project has been read,
# so that what the target is given after the call counts too.

# Folders below the project's root that hold the core, the encoder and
# libzolf's own sources, and the targets built from them.
set(ZOLF_INTERNAL_FOLDERS format stream superframe reconstruction platform decoding encoder libzolf tests)
set(ZOLF_INTERNAL_LIBRARIES
  zolf_core zolf_core_objects zolf_handle_objects zolf_encoder zolf_encoder_objects
  zolf_api_objects zolf_api_static_objects zolf_test_support)

function(zolf_front_end target linkage)
  if(linkage STREQUAL "SHARED")
    target_link_libraries(${target} PRIVATE zolf_shared)
  elseif(linkage STREQUAL "STATIC")
    target_link_libraries(${target} PRIVATE zolf_static)
  else()
    message(FATAL_ERROR "zolf_front_end(${target} ${linkage}): SHARED or STATIC")
  endif()
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL zolf_check_front_end [[${target}]] [[${PROJECT_SOURCE_DIR}]])")
endfunction()

# The path of one include directory entry at build time; "" for one that
# only an install gives.
function(zolf_build_path out entry)
  if(entry MATCHES "^\\$<INSTALL_INTERFACE:")
    set(entry "")
  endif()
  string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" entry "${entry}")
  if(entry)
    cmake_path(NORMAL_PATH entry)
    string(REGEX REPLACE "(.)/$" "\\1" entry "${entry}")
  endif()
  set(${out} "${entry}" PARENT_SCOPE)
endfunction()

# Why `dir` may not be on a front end's include path, or "".
function(zolf_internal_dir_reason out dir root)
  set(reason "")
  if(dir)
    cmake_path(NORMAL_PATH root)
    file(RELATIVE_PATH relative "${root}" "${dir}")
    string(REGEX REPLACE "/$" "" relative "${relative}")
    string(REGEX REPLACE "/.*" "" folder "${relative}")
    if(relative STREQUAL "")
      set(reason "the project's root")
    elseif(folder IN_LIST ZOLF_INTERNAL_FOLDERS AND NOT relative MATCHES "^libzolf/include(/|$)")
      set(reason "${folder}/, a folder of the core")
    endif()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# A linked item as a target name: without $<LINK_ONLY:...> and the markers
# CMake puts around what another directory linked.
function(zolf_linked_name out item)
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
  if(item MATCHES "^::@")
    set(item "")
  endif()
  if(TARGET "${item}")
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item "${aliased}")
    endif()
  endif()
  set(${out} "${item}" PARENT_SCOPE)
endfunction()

function(zolf_check_front_end target root)
  set(pending "${target}")
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${current}")
    if(current IN_LIST ZOLF_INTERNAL_LIBRARIES)
      set(linker "${linked_by_${current}}")
      set(through "")
      if(NOT linker STREQUAL target)
        set(through " (through ${linker})")
      endif()
      message(FATAL_ERROR "${target} is a front end and may use libzolf's C API alone, but it links ${current}"
        "${through}: link libzolf through zolf_front_end(${target} SHARED|STATIC)")
    endif()
    set(through "")
    if(NOT current STREQUAL target)
      set(through " (through ${current})")
    endif()
    if(NOT TARGET "${current}")
      continue()
    endif()

    # What the target itself compiles with, and what each library it links
    # hands on to it.
    set(include_properties INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES)
    set(link_properties INTERFACE_LINK_LIBRARIES)
    if(current STREQUAL target)
      list(APPEND include_properties INCLUDE_DIRECTORIES)
      list(APPEND link_properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS include_properties)
      get_target_property(dirs "${current}" ${property})
      if(NOT dirs)
        continue()
      endif()
      foreach(entry IN LISTS dirs)
        zolf_build_path(dir "${entry}")
        zolf_internal_dir_reason(reason "${dir}" "${root}")
        if(reason)
          message(FATAL_ERROR "${target} is a front end and may include zolf/zolf.h alone, but its include path"
            " holds ${dir}, ${reason}${through}")
        endif()
      endforeach()
    endforeach()
    foreach(property IN LISTS link_properties)
      get_target_property(items "${current}" ${property})
      if(NOT items)
        continue()
      endif()
      foreach(item IN LISTS items)
        zolf_linked_name(name "${item}")
        if(name AND NOT name IN_LIST seen)
          list(APPEND pending "${name}")
          if(NOT DEFINED linked_by_${name})
            set(linked_by_${name} "${current}")
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
