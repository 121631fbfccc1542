# Checks that a DLL exports exactly winampGetInModule2 and imports nothing
# but DLLs every Windows ships.
#   cmake -DOBJDUMP=... -DDLL=... -P check_dll_interface.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# The export name table: lines such as "	[   0] winampGetInModule2".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${dump}")
# Brackets would confuse CMake's lists, so the indexes go first.
string(REGEX REPLACE "[ \t]+\\[[ 0-9]+\\][ \t]+" "" table "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[^\n]+" names "${table}")
if(NOT names STREQUAL "winampGetInModule2")
  message(FATAL_ERROR "exports are [${names}], expected exactly winampGetInModule2")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(TRANSFORM imports TOLOWER)
set(allowed kernel32.dll user32.dll shlwapi.dll msvcrt.dll ucrtbase.dll)
foreach(import IN LISTS imports)
  if(NOT import IN_LIST allowed AND NOT import MATCHES "^api-ms-win-crt-")
    message(FATAL_ERROR "${DLL} imports ${import}, which is not a system DLL")
  endif()
endforeach()
message(STATUS "exports: ${names}; imports: ${imports}")
