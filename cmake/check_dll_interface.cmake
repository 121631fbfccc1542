# Checks a DLL's interface: every name it exports matches EXPORTS (a
# regular expression), the names in REQUIRED are among them, and it imports
# nothing but DLLs every Windows ships.
#   cmake -DOBJDUMP=... -DDLL=... -DEXPORTS=REGEX -DREQUIRED=NAME;... -P check_dll_interface.cmake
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
foreach(name IN LISTS names)
  if(NOT name MATCHES "${EXPORTS}")
    message(FATAL_ERROR "${DLL} exports ${name}; only names matching ${EXPORTS} may leave it (exports: ${names})")
  endif()
endforeach()
foreach(name IN LISTS REQUIRED)
  if(NOT name IN_LIST names)
    message(FATAL_ERROR "${DLL} does not export ${name} (exports: ${names})")
  endif()
endforeach()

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
