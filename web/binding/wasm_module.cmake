# zolf_core.js and zolf_core.wasm: libzolf and the binding the script API
# (web/zolf.js) calls, copied into web/build/ where the page loads them
# from. The binding is a front end: it sees libzolf's public header alone
# and links the static library (zolf_front_end refuses anything else).
#
# The numeric flags are the project's own (cmake/ZolfCompileOptions.cmake:
# no contraction, never fast math), and every source compiled for the
# browser, libzolf's as the binding's, takes the WebAssembly flags set
# there (ZOLF_WASM_EXCEPTIONS, ZOLF_WASM_SIMD); the link needs them again.
add_executable(zolf_wasm
  binding/exports.cpp
  binding/file_probe.cpp
  binding/library_message.cpp
  binding/output_request.cpp
  binding/web_stream.cpp)
zolf_front_end(zolf_wasm STATIC)
set_target_properties(zolf_wasm PROPERTIES OUTPUT_NAME zolf_core SUFFIX ".js")
target_link_options(zolf_wasm PRIVATE
  ${ZOLF_WASM_EXCEPTIONS}
  ${ZOLF_WASM_SIMD}
  -sMODULARIZE=1
  -sEXPORT_ES6=1
  -sEXPORT_NAME=createZolfCore
  -sENVIRONMENT=web,worker
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=4GB
  -sFILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8
  -sEXPORTED_FUNCTIONS=_malloc,_free)
# The page serves web/ as it is: the module goes beside it, with the bundled
# sample its button plays (copied again whenever the sample changes, not
# only when the module is rebuilt).
add_custom_command(TARGET zolf_wasm POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_SOURCE_DIR}/web/build
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:zolf_wasm>/zolf_core.js $<TARGET_FILE_DIR:zolf_wasm>/zolf_core.wasm
          ${PROJECT_SOURCE_DIR}/web/build/)
set(web_sample ${PROJECT_SOURCE_DIR}/web/build/fractal-etude.wav)
add_custom_command(OUTPUT ${web_sample}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_SOURCE_DIR}/web/build
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/samples/fractal-etude.wav ${web_sample}
  DEPENDS ${PROJECT_SOURCE_DIR}/samples/fractal-etude.wav)
add_custom_target(zolf_web_sample ALL DEPENDS ${web_sample})

# The browser tests (web/tests/, node's test runner driving chromium) compare
# this module with the native build's zolf, so that build comes first.
foreach(group api page)
  add_test(NAME web_${group}
           COMMAND node --test ${PROJECT_SOURCE_DIR}/web/tests/${group}.test.mjs
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/web/tests)
endforeach()
