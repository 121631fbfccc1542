# Options for everything the project itself compiles, applied by directory so
# that cli/, bench/ and plugin/ pick them up without repeating them.
#
# The native and the win32 builds must produce the same samples, so the
# compiler may never fuse a multiply and an add into one FMA (which rounds
# once instead of twice). -ffast-math is never used, for the same reason.
add_compile_options(-Wall -Wextra -ffp-contract=off)
if(ZOLF_WERROR)
  add_compile_options(-Werror)
endif()
