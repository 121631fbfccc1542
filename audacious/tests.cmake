# The plugin's tests: a small player on libaudcore (tests/audacious_host.cpp)
# runs in the build's Audacious tree with the plugin as built, plays streams
# to WAVE files through Audacious's filewriter, and GoogleTest holds what it
# wrote against libzolf's own output (through the shared library).

# The tree's program, and the plugins of Audacious's own it uses: filewriter
# to play to files, sndfile to play plain WAVE files as Audacious does, audpl
# to keep its playlists in.
add_executable(zolf_audacious_host tests/audacious_host.cpp)
target_link_libraries(zolf_audacious_host PRIVATE PkgConfig::AUDACIOUS)
set_target_properties(zolf_audacious_host PROPERTIES
  OUTPUT_NAME zolf-audacious-host RUNTIME_OUTPUT_DIRECTORY "${ZOLF_AUDACIOUS_TREE}/bin")
foreach(system_plugin Output/filewriter.so Input/sndfile.so Container/audpl.so)
  get_filename_component(folder "${ZOLF_AUDACIOUS_TREE_PLUGINS}/${system_plugin}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(CREATE_LINK "${ZOLF_AUDACIOUS_SYSTEM_PLUGINS}/${system_plugin}"
    "${ZOLF_AUDACIOUS_TREE_PLUGINS}/${system_plugin}" SYMBOLIC)
endforeach()

file(GLOB audacious_test_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/tests/audacious_run.cpp")
add_executable(zolf_audacious_tests ${audacious_test_srcs})
target_link_libraries(zolf_audacious_tests PRIVATE zolf_shared zolf_test_support GTest::gtest_main)
target_compile_definitions(zolf_audacious_tests PRIVATE
  ZOLF_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/corpus"
  ZOLF_SAMPLE="${PROJECT_SOURCE_DIR}/samples/fractal-etude.wav"
  ZOLF_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
  ZOLF_AUDACIOUS_HOST="$<TARGET_FILE:zolf_audacious_host>"
  ZOLF_AUDACIOUS_PREPARE="${CMAKE_CURRENT_SOURCE_DIR}/tests/prepare-config.sh")
add_dependencies(zolf_audacious_tests zolf_audacious_host audacious_zolf)
gtest_discover_tests(zolf_audacious_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
