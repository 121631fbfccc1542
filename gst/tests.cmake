# The plugin's tests: GoogleTest driving pipelines through the plugin as
# built, loaded from its directory like an installed one.
file(GLOB gst_test_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
add_executable(zolf_gst_tests ${gst_test_srcs})
target_link_libraries(zolf_gst_tests PRIVATE zolf_test_support GTest::gtest_main PkgConfig::GSTREAMER)
target_compile_definitions(zolf_gst_tests PRIVATE
  ZOLF_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/corpus"
  ZOLF_GST_PLUGIN_DIR="$<TARGET_FILE_DIR:gstzolf>"
  ZOLF_GST_TEST_REGISTRY="${CMAKE_CURRENT_BINARY_DIR}/test-registry.bin")
add_dependencies(zolf_gst_tests gstzolf)
gtest_discover_tests(zolf_gst_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
