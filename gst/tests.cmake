# The plugin's tests: GoogleTest driving pipelines through the plugin as
# built, loaded from its directory like an installed one. What the plugin
# pushes is held against the core's handle operations and against libzolf's
# C API, through the shared library (which keeps its core to itself).
file(GLOB gst_test_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
add_executable(zolf_gst_tests ${gst_test_srcs})
target_link_libraries(zolf_gst_tests PRIVATE zolf_shared zolf_test_support GTest::gtest_main PkgConfig::GSTREAMER)
target_compile_definitions(zolf_gst_tests PRIVATE
  ZOLF_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/corpus"
  ZOLF_GST_PLUGIN_DIR="$<TARGET_FILE_DIR:gstzolf>"
  ZOLF_GST_TEST_REGISTRY="${CMAKE_CURRENT_BINARY_DIR}/test-registry.bin")
add_dependencies(zolf_gst_tests gstzolf)
gtest_discover_tests(zolf_gst_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/lsan.supp")

# The GStreamer tools load the plugin into their own, unsanitized
# processes, which a sanitized plugin cannot be loaded into.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize" AND TARGET zolf)
  set(gst_sample "${PROJECT_SOURCE_DIR}/samples/fractal-etude.wav")
  add_test(NAME GstLaunch.WritesTheSamplesOfZolfDecode
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/launch_matches_cli.sh"
      "$<TARGET_FILE:zolf>" "$<TARGET_FILE_DIR:gstzolf>" "${gst_sample}" "${CMAKE_CURRENT_BINARY_DIR}/launch-test")
  # 176128 samples at 44100 Hz rendered at 176400 Hz.
  add_test(NAME GstDiscoverer.ReportsDurationChannelsAndRenderRate
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/discoverer_reports.sh"
      "$<TARGET_FILE_DIR:gstzolf>" "${gst_sample}" "${CMAKE_CURRENT_BINARY_DIR}/discoverer-test"
      "0:00:03.993832199" 1 176400)
  add_test(NAME GstTags.TheStreamsTagsArePosted
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/tags_posted.sh"
      "$<TARGET_FILE:zolf>" "$<TARGET_FILE_DIR:gstzolf>" "${CMAKE_CURRENT_BINARY_DIR}/tags-test")
  add_test(NAME GstInstall.TheInstalledPluginPlaysTheHighRateRender
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/installed_plugin_plays.sh"
      "${CMAKE_BINARY_DIR}" "${gst_sample}" 176400 "${CMAKE_CURRENT_BINARY_DIR}/install-test")
endif()
