# What cmake --install and cpack put where (being written).

# The project's home page, named by the packages and by the GStreamer
# plugin's description of itself.
set(ZOLF_HOMEPAGE "https://zolf.example.org/")

if(TARGET gstzolf)
  target_compile_definitions(gstzolf PRIVATE ZOLF_HOMEPAGE="${ZOLF_HOMEPAGE}")
endif()
