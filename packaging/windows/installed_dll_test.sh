#!/usr/bin/env bash
# Checks a Windows build as its users get it: installs it below a scratch
# prefix inside the build folder, checks what the install holds, builds
# docs/examples/decode.c against the installed header and import library
# with pkg-config's flags (the calls must be the DLL's imports), runs it
# under Wine beside the installed libzolf-0.dll, and compares every file it
# writes byte for byte with what the same program built natively against
# the native build's libzolf writes from the same streams: the bundled
# sample, a fixture, random streams of every width from the native build's
# web_fixtures, and streams that cannot be decoded, which must fail alike
# and leave no file. Then a CMake project finds the installed package and
# links zolf::zolf (the DLL, through its imports) and zolf::zolf_static
# (no DLL), and both decode the sample as the native library does.
#
#   installed_dll_test.sh BUILD_DIR MINGW_PREFIX TOOLCHAIN_FILE WORK_DIR EMULATOR...
#
# The native build is $ZOLF_NATIVE_BUILD, or build/native beside the
# sources (the win64 test preset names it), built before this test runs.
set -euo pipefail

# Whether a program's output holds a line matching a pattern; the output is
# read whole, so that grep stopping early cannot fail the pipe.
prints() {
  local pattern=$1 output
  shift
  output=$("$@") && grep -q -- "$pattern" <<<"$output"
}

[[ $# -ge 5 ]] ||
  { echo "usage: installed_dll_test.sh BUILD_DIR MINGW_PREFIX TOOLCHAIN_FILE WORK_DIR EMULATOR..." >&2; exit 2; }
build=$1 mingw=$2 toolchain=$3 work=$4
shift 4
[[ -f $build/CMakeCache.txt ]] || { echo "installed_dll_test: $build is not a configured build folder" >&2; exit 2; }
[[ -f $toolchain ]] || { echo "installed_dll_test: no toolchain file $toolchain" >&2; exit 2; }
# Everything this test writes lies below $work, which it empties first: only
# a folder of its own inside the build folder.
build=$(cd "$build" && pwd)
[[ $work == "$build"/?* ]] && [[ ! -e $work || -f $work/.installed-dll-test ]] ||
  { echo "installed_dll_test: $work is not a fresh folder inside $build" >&2; exit 2; }
emulator=("$@")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
native=${ZOLF_NATIVE_BUILD:-$source_dir/build/native}
example=$source_dir/docs/examples/decode.c

die() {
  echo "installed_dll_test: FAILED: $*" >&2
  exit 1
}

[[ -x $native/web_fixtures && -e $native/libzolf/libzolf.so.0 ]] ||
  die "this test compares with the native build, which is not in $native: build it first" \
    "(cmake --preset native && cmake --build --preset native), or name it with ZOLF_NATIVE_BUILD"

rm -rf "$work"
mkdir -p "$work/run" "$work/out"
touch "$work/.installed-dll-test"
prefix=$work/prefix

# --- the install -----------------------------------------------------------------
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || die "cmake --install (see $work/install.log)"
# The 64-bit build has the command-line tool too, with the licences of
# the libraries inside it.
tool=
[[ -f $build/zolf.exe ]] && tool=bin/zolf.exe
expected=$({
  printf '%s\n' LICENSE README.txt bin/libzolf-0.dll $tool include/zolf/version.h include/zolf/zolf.h \
    lib/cmake/zolf/zolfConfig.cmake lib/cmake/zolf/zolfConfigVersion.cmake \
    lib/cmake/zolf/zolfTargets-relwithdebinfo.cmake lib/cmake/zolf/zolfTargets.cmake \
    lib/libzolf.a lib/libzolf.dll.a lib/pkgconfig/zolf.pc
  [[ -z $tool ]] || printf 'licenses/%s\n' flac.txt libogg.txt libsndfile-COPYING.txt libsndfile.txt libvorbis.txt opus.txt
} | LC_ALL=C sort)
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[[ $installed == "$expected" ]] || die "the install holds"$'\n'"$installed"$'\n'"instead of"$'\n'"$expected"

# --- the program, for Windows and natively ---------------------------------------------
# pkg-config's flags alone, as a MinGW user would build it.
flags=$(PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH='' pkg-config --cflags --libs zolf) ||
  die "pkg-config does not read the installed zolf.pc"
read -ra flags <<<"$flags"
"$mingw-gcc-posix" -std=c99 -Wall -Wextra -Werror -c "$example" -o "$work/decode.o" "${flags[@]}" ||
  die "compiling decode.c against the install"
# The header declares the calls dllimport for a program that links the DLL:
# they are called through the import table.
prints ' U __imp__*zolf_decoder_open$' "$mingw-nm" "$work/decode.o" ||
  die "decode.c calls zolf_decoder_open directly, not as the DLL's import (is ZOLF_SHARED defined?)"
"$mingw-gcc-posix" "$work/decode.o" -o "$work/run/decode.exe" "${flags[@]}" || die "linking decode.exe"
prints 'DLL Name: libzolf-0\.dll' "$mingw-objdump" -p "$work/run/decode.exe" ||
  die "decode.exe does not load libzolf-0.dll"
# As its users ship it: the DLL beside the program.
cp "$prefix/bin/libzolf-0.dll" "$work/run/"

cc -std=c99 -Wall -Wextra -Werror "$example" -o "$work/decode-native" \
  -I"$source_dir/libzolf/include" -I"$native/libzolf/include" \
  "$native/libzolf/libzolf.so.0" -Wl,-rpath,"$native/libzolf" || die "compiling decode.c natively"

# --- the command-line tool ---------------------------------------------------------------
# It stands on its own: it loads no DLL but those every Windows has, and
# runs from the installed folder alone.
if [[ -n $tool ]]; then
  dlls=$("$mingw-objdump" -p "$prefix/bin/zolf.exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort)
  for dll in $dlls; do
    [[ $dll == @(kernel32|advapi32|msvcrt|user32|shell32|ole32|ws2_32|bcrypt).dll ]] ||
      die "the installed zolf.exe loads $dll, which Windows does not ship"
  done
  prints "^zolf [0-9]" "${emulator[@]}" "$prefix/bin/zolf.exe" --version ||
    die "the installed zolf.exe does not run"
fi

# --- the streams -----------------------------------------------------------------------
fixtures=$work/fixtures
"$native/web_fixtures" tests "$fixtures" >/dev/null || die "$native/web_fixtures"
# stream|factors ("-" the default)|whether it decodes
cases=(
  "$source_dir/samples/fractal-etude.wav|- 1 2 4|yes"
  "$source_dir/tests/fixtures/fitted-etude.wav|- 1 8|yes"
  "$fixtures/recorded-length.wav|1 2 16|yes"
  "$fixtures/table-8bit-1ch-mix0.wav|1 4|yes"
  "$fixtures/table-16bit-2ch-mix1.wav|1 2|yes"
  "$fixtures/table-16bit-3ch-mix2.wav|- 8|yes"
  "$fixtures/table-32bit-4ch-mix0.wav|1 2|yes"
  "$fixtures/damaged.wav|-|no"
  "$fixtures/cut.wav|-|no"
  "$fixtures/plain.wav|-|no"
)
for recorded in "$fixtures"/recorded-*.wav; do
  [[ $recorded == */recorded-length.wav ]] || cases+=("$recorded|1 4|yes")
done

compared=0
for entry in "${cases[@]}"; do
  IFS='|' read -r stream factors decodes <<<"$entry"
  [[ -f $stream ]] || die "no stream $stream"
  for factor in $factors; do
    name="$(basename "$stream" .wav) at factor $factor"
    option=()
    [[ $factor == - ]] || option=(-f "$factor")
    native_out=$work/out/native.wav windows_out=$work/out/windows.wav
    rm -f "$native_out" "$windows_out"
    native_status=0 windows_status=0
    "$work/decode-native" "${option[@]}" "$stream" "$native_out" 2>"$work/native.err" || native_status=$?
    (cd "$work/run" && "${emulator[@]}" decode.exe "${option[@]}" "$stream" "$windows_out") 2>"$work/windows.err" ||
      windows_status=$?
    if [[ $decodes == yes ]]; then
      [[ $native_status == 0 ]] || die "$name: the native decode.c fails: $(cat "$work/native.err")"
      [[ $windows_status == 0 ]] || die "$name: decode.exe fails ($windows_status): $(cat "$work/windows.err")"
      cmp -s "$native_out" "$windows_out" || die "$name: decode.exe writes other bytes than the native build"
    else
      [[ $native_status == 1 && $windows_status == 1 ]] ||
        die "$name: exit statuses $native_status (native) and $windows_status (Windows), not 1 and 1"
      [[ ! -e $native_out && ! -e $windows_out && ! -e $native_out.part && ! -e $windows_out.part ]] ||
        die "$name: a failed decode left its output behind"
    fi
    compared=$((compared + 1))
  done
done
# --- the CMake package -------------------------------------------------------------------
# scripts/install-check's project, cross-built against the install alone.
project=$work/cmake-project
cmake -S "$source_dir/scripts/install-check/cmake" -B "$project" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -Dzolf_DIR="$prefix/lib/cmake/zolf" >"$work/cmake-project.log" 2>&1 &&
  cmake --build "$project" >>"$work/cmake-project.log" 2>&1 ||
  die "building scripts/install-check/cmake against the install (see $work/cmake-project.log)"
prints 'DLL Name: libzolf-0\.dll' "$mingw-objdump" -p "$project/decode_both_shared.exe" ||
  die "the program linked with zolf::zolf does not load libzolf-0.dll"
if prints 'DLL Name: libzolf' "$mingw-objdump" -p "$project/decode_both_static.exe"; then
  die "the program linked with zolf::zolf_static loads libzolf's DLL"
fi
prints ' U __imp__*zolf_decoder_open$' find "$project/CMakeFiles/decode_both_shared.dir" -name '*.obj' -exec "$mingw-nm" {} + ||
  die "zolf::zolf does not declare the calls as the DLL's imports (ZOLF_SHARED)"
cp "$prefix/bin/libzolf-0.dll" "$project/"
cc -std=c99 -Wall -Wextra -Werror "$source_dir/scripts/install-check/decode_both.c" -o "$work/decode-both-native" \
  -I"$source_dir/libzolf/include" -I"$native/libzolf/include" \
  "$native/libzolf/libzolf.so.0" -Wl,-rpath,"$native/libzolf" || die "compiling decode_both.c natively"
sample=$source_dir/samples/fractal-etude.wav
"$work/decode-both-native" 0 "$sample" "$work/out/native-name.raw" "$work/out/native-io.raw" >/dev/null ||
  die "the native decode_both"
for variant in shared static; do
  (cd "$project" && "${emulator[@]}" "decode_both_$variant.exe" 0 "$sample" \
    "$work/out/$variant-name.raw" "$work/out/$variant-io.raw") >/dev/null || die "decode_both_$variant.exe"
  for how in name io; do
    cmp -s "$work/out/native-$how.raw" "$work/out/$variant-$how.raw" ||
      die "decode_both_$variant.exe ($how) writes other bytes than the native build"
  done
done

echo "installed_dll_test: $compared decodes of decode.exe on the installed DLL, and the CMake package's shared" \
  "and static programs, match the native build's"
