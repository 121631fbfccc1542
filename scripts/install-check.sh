#!/usr/bin/env bash
# Checks a native build as its users get it: installs it below a scratch
# prefix (and nothing outside it), builds C programs against the installed
# files alone (pkg-config and the CMake package, shared and static),
# decodes streams through both of libzolf's open calls and compares them
# byte for byte with `zolf decode`, encodes through the C API, runs the
# installed zolf, GStreamer and Audacious plugins, builds the Debian packages and
# lints them, and lastly compares libzolf's ABI with the baseline in
# libzolf/abi/. Stops at the first failure, saying what failed.
# Usage: scripts/install-check.sh BUILD_DIR
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
programs=$source_dir/scripts/install-check
examples=$source_dir/docs/examples
abi_baseline=$source_dir/libzolf/abi/libzolf.so.0.abi
sample=$source_dir/samples/fractal-etude.wav

die() {
  echo "install-check: FAILED: $*" >&2
  exit 1
}
step() { echo "=== install-check: $*"; }

[[ $# -eq 1 ]] || { echo "usage: scripts/install-check.sh BUILD_DIR" >&2; exit 2; }
[[ -f $1/CMakeCache.txt ]] || die "$1 is not a configured build directory"
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# Everything this script writes lies below $scratch.
scratch=$build/install-check
destdir=$scratch/destdir
prefix=/opt/zolf
root=$destdir$prefix
libdir=$root/lib/$multiarch
work=$scratch/work
marker=$scratch/started

# --- installing ---------------------------------------------------------------

# The places an install must leave alone: the build tree (but for the
# scratch folder and the install manifests cmake --install writes there),
# the system's folders a stray absolute path would reach.
untouched_places() {
  local gst_system_dir
  gst_system_dir=$(pkg-config --variable=pluginsdir gstreamer-1.0 2>/dev/null || true)
  # Files only: a folder's time changes when cmake --install first writes its
  # manifest into it.
  find "$build" -path "$scratch" -prune -o -newer "$marker" ! -type d ! -name 'install_manifest*.txt' -print
  find /usr/local "${gst_system_dir:-/usr/lib/$multiarch/gstreamer-1.0}" \
    "${HOME:-/root}/.local/share/gstreamer-1.0" -newer "$marker" -print 2>/dev/null || true
  find "/usr/lib/$multiarch/audacious" -newer "$marker" -print 2>/dev/null || true
  find /usr/bin /usr/include "/usr/lib/$multiarch" /usr/share/man/man1 /usr/share/bash-completion/completions \
    -maxdepth 1 -newer "$marker" \( -name '*zolf*' -o -name 'pkgconfig' -o -name 'cmake' \) -print 2>/dev/null || true
}

install_into_scratch() {
  step "cmake --install below $destdir$prefix"
  rm -rf "$scratch"
  mkdir -p "$scratch" "$work"
  touch "$marker"
  DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    die "cmake --install (see $scratch/install.log)"

  local outside written
  outside=$(find "$destdir" -mindepth 1 ! -path "$destdir/opt" ! -path "$root" ! -path "$root/*")
  [[ -z $outside ]] || die "installed outside the prefix $prefix: $outside"
  written=$(untouched_places)
  [[ -z $written ]] || die "cmake --install wrote outside DESTDIR: $written"
}

# What a plain install holds: one pattern a line, below the prefix.
expected_install_files() {
  cat <<EOF
bin/zolf
include/zolf/zolf.h
include/zolf/version.h
lib/$multiarch/libzolf.so.$version
lib/$multiarch/libzolf.so.0
lib/$multiarch/libzolf.so
lib/$multiarch/libzolf.a
lib/$multiarch/pkgconfig/zolf.pc
lib/$multiarch/cmake/zolf/zolfConfig.cmake
lib/$multiarch/cmake/zolf/zolfConfigVersion.cmake
lib/$multiarch/cmake/zolf/zolfTargets.cmake
lib/$multiarch/cmake/zolf/zolfTargets-*.cmake
share/man/man1/zolf.1.gz
share/bash-completion/completions/zolf
share/doc/zolf/copyright
share/doc/zolf/README.md
share/doc/zolf/changelog.gz
EOF
  if gst_plugin_built; then
    echo "lib/$multiarch/gstreamer-1.0/libgstzolf.so"
  fi
  if audacious_plugin_built; then
    echo "lib/$multiarch/audacious/Input/zolf.so"
  fi
}

gst_plugin_built() { [[ -f $build/gst/plugins/libgstzolf.so ]]; }
audacious_plugin_built() { compgen -G "$build/audacious/tree/lib/*/audacious/Input/zolf.so" >/dev/null; }

# Whether $1 matches one of the glob patterns that follow.
matches_one_of() {
  local text=$1 pattern
  shift
  for pattern; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $text == $pattern ]] && return 0
  done
  return 1
}

# Every file of $1 (a folder) matches one of the patterns on standard input
# and every pattern matches a file.
files_match() {
  local dir=$1 what=$2 pattern file
  local -a patterns
  mapfile -t patterns
  for pattern in "${patterns[@]}"; do
    compgen -G "$dir/$pattern" >/dev/null || die "$what lacks $pattern"
  done
  while IFS= read -r file; do
    matches_one_of "$file" "${patterns[@]}" || die "$what holds $file, which it should not"
  done < <(cd "$dir" && find . ! -type d | sed 's|^\./||' | sort)
}

check_install_layout() {
  step "installed files"
  expected_install_files | files_match "$root" "the install"
  [[ ! -x $libdir/libzolf.so.$version ]] || die "libzolf.so.$version is installed executable"
  # The manual page covers every command.
  local command
  for command in info decode verify encode; do
    zcat "$root/share/man/man1/zolf.1.gz" | grep -q "^\.SS \"zolf $command\"" ||
      die "the manual page has no section for zolf $command"
  done
}

check_strip() {
  step "cmake --install --strip"
  local stripped=$scratch/stripped file
  DESTDIR=$stripped cmake --install "$build" --prefix "$prefix" --strip >"$scratch/install-strip.log" ||
    die "cmake --install --strip (see $scratch/install-strip.log)"
  for file in bin/zolf "lib/$multiarch/libzolf.so.$version"; do
    file -L "$stripped$prefix/$file" | grep -q ', stripped' || die "--strip left $file unstripped"
  done
  if readelf -S "$stripped$prefix/lib/$multiarch/libzolf.a" | grep -q '\.debug_info'; then
    die "--strip left debug sections in libzolf.a"
  fi
}

# --- building against the install -------------------------------------------------

use_the_install() {
  export PKG_CONFIG_PATH=$libdir/pkgconfig
  export CMAKE_PREFIX_PATH=$root
  export LD_LIBRARY_PATH=$libdir
  export PATH=$root/bin:$PATH
}

# cc with pkg-config's flags alone, warnings as errors.
compile_c99() {
  local source=$1 output=$2
  # shellcheck disable=SC2046 # pkg-config's flags are words
  cc -std=c99 -Wall -Wextra -Werror "$source" -o "$output" $(pkg-config --cflags --libs zolf) ||
    die "compiling $source against the install"
}

build_programs() {
  step "C99 programs built with pkg-config, a CMake project with find_package(zolf)"
  # The .pc file finds the prefix from where it lies.
  local cflags include_dir
  cflags=$(pkg-config --cflags zolf)
  include_dir=$(realpath -m "$(sed 's/^-I//; s/ *$//' <<<"$cflags")")
  [[ $include_dir == "$root/include" ]] || die "pkg-config --cflags zolf gives '$cflags', not -I$root/include"
  compile_c99 "$programs/decode_both.c" "$work/decode_both"
  local example
  for example in decode encode; do
    if [[ -f $examples/$example.c ]]; then
      compile_c99 "$examples/$example.c" "$work/$example"
    else
      echo "install-check: docs/examples/$example.c not there yet: not built"
    fi
  done

  local project=$work/cmake-project
  cmake -S "$programs/cmake" -B "$project" -G Ninja >"$scratch/cmake-project.log" ||
    die "configuring scripts/install-check/cmake (see $scratch/cmake-project.log)"
  grep -qx "zolf_DIR:PATH=$libdir/cmake/zolf" "$project/CMakeCache.txt" ||
    die "find_package(zolf) did not find the installed package"
  cmake --build "$project" >>"$scratch/cmake-project.log" ||
    die "building scripts/install-check/cmake (see $scratch/cmake-project.log)"
  if readelf -d "$project/decode_both_static" | grep -q 'libzolf\.so'; then
    die "the program linked with zolf::zolf_static needs libzolf.so"
  fi
  readelf -d "$project/decode_both_shared" | grep -q 'NEEDED.*\[libzolf\.so\.0\]' ||
    die "the program linked with zolf::zolf does not load libzolf.so.0"
}

# --- decoding and encoding ---------------------------------------------------------

# The data chunk of a WAVE file `zolf decode` wrote, as raw bytes.
wave_data() { sox "$1" -t raw "$2"; }

# Decodes $1 at factor $2 (0: the default) with zolf decode and with
# libzolf through both open calls, and compares the samples.
compare_decodes() {
  local stream=$1 factor=$2 name
  name=$(basename "$stream" .wav)-x$factor
  local -a factor_option=()
  [[ $factor == 0 ]] || factor_option=(--factor "$factor")

  zolf decode -q "${factor_option[@]}" "$stream" -o "$work/$name-cli.wav" || die "zolf decode of $name"
  wave_data "$work/$name-cli.wav" "$work/$name-cli.raw"
  "$work/decode_both" "$factor" "$stream" "$work/$name-path.raw" "$work/$name-io.raw" >/dev/null ||
    die "decode_both of $name"
  cmp -s "$work/$name-cli.raw" "$work/$name-path.raw" || die "$name: zolf_decoder_open differs from zolf decode"
  cmp -s "$work/$name-cli.raw" "$work/$name-io.raw" || die "$name: zolf_decoder_open_io differs from zolf decode"

  # The example writes 32-bit samples, as zolf decode --bits 32 does for a
  # 16-bit stream (an 8-bit one keeps 8 bits there).
  if [[ -x $work/decode ]] && [[ $(soxi -b "$stream") == 16 ]]; then
    local -a example_factor=()
    [[ $factor == 0 ]] || example_factor=(-f "$factor")
    zolf decode -q --bits 32 "${factor_option[@]}" "$stream" -o "$work/$name-cli32.wav" || die "zolf decode --bits 32 of $name"
    wave_data "$work/$name-cli32.wav" "$work/$name-cli32.raw"
    "$work/decode" "${example_factor[@]}" "$stream" - >"$work/$name-example.raw" 2>/dev/null ||
      die "docs/examples/decode.c on $name"
    cmp -s "$work/$name-cli32.raw" "$work/$name-example.raw" || die "$name: docs/examples/decode.c differs from zolf decode --bits 32"
  fi
  rm -f "$work/$name"-*.raw "$work/$name"-*.wav
}

make_streams() {
  # 16-bit stereo at 48 kHz and 8-bit mono at 22.05 kHz, coded by zolf encode.
  sox -n -r 48000 -c 2 -b 16 "$work/tones.wav" synth 1.1 sine 300 sine 500 vol 0.5
  sox -n -r 22050 -c 1 -b 8 "$work/noise8.wav" synth 1.3 pinknoise vol 0.4
  zolf encode -q "$work/tones.wav" -o "$work/tones-48k.wav" || die "zolf encode of a 48 kHz tone"
  zolf encode -q "$work/noise8.wav" -o "$work/noise-8bit.wav" || die "zolf encode of 8-bit noise"
}

check_decoding() {
  step "decoding by name and through callbacks, byte for byte against zolf decode"
  make_streams
  local stream factor
  local -A factors=(
    ["$sample"]="0 1 2 4"
    ["$work/tones-48k.wav"]="0 1 4"
    ["$work/noise-8bit.wav"]="0 1 2 8"
  )
  for stream in "${!factors[@]}"; do
    for factor in ${factors[$stream]}; do
      compare_decodes "$stream" "$factor"
    done
  done

  # The CMake-built programs, shared and static, decode the same samples.
  local project=$work/cmake-project variant
  "$work/decode_both" 0 "$sample" "$work/reference.raw" "$work/reference-io.raw" >/dev/null
  for variant in shared static; do
    "$project/decode_both_$variant" 0 "$sample" "$work/$variant.raw" "$work/$variant-io.raw" >/dev/null ||
      die "decode_both_$variant"
    cmp -s "$work/reference.raw" "$work/$variant.raw" || die "decode_both_$variant differs"
  done
}

check_encoding() {
  step "encoding through the C API, decoded back"
  if [[ ! -x $work/encode ]]; then
    echo "install-check: no docs/examples/encode.c yet: encoding not checked"
    return
  fi
  # Two seconds of a 44.1 kHz stereo tone, 16 bits.
  "$work/encode" "$work/api-tone.wav" 2 >/dev/null || die "docs/examples/encode.c"
  local facts
  facts=$("$work/decode_both" 1 "$work/api-tone.wav" "$work/api.raw" "$work/api-io.raw") ||
    die "decoding the C API's stream"
  [[ $facts == "2 44100 32 88200" ]] ||
    die "the C API's stream decodes as '$facts' (channels rate bits frames), not '2 44100 32 88200'"
  zolf verify -q "$work/api-tone.wav" >/dev/null || die "zolf verify of the C API's stream"
  compare_decodes "$work/api-tone.wav" 0
}

check_cli() {
  step "the installed zolf"
  [[ $(zolf --version) == "zolf $version" ]] || die "zolf --version says '$(zolf --version)', not 'zolf $version'"
  zolf info "$sample" | grep -q 'ZOLF stream' || die "zolf info of the sample"
  check_completion
}

# bash completion of the installed script, where bash-completion is there.
check_completion() {
  local helpers=/usr/share/bash-completion/bash_completion
  if [[ ! -f $helpers ]]; then
    echo "install-check: bash-completion not installed: completion not checked"
    return
  fi
  local case line expected got
  local -a cases=(
    "zolf de|decode"
    "zolf decode --b|--bits"
    "zolf decode x.wav --type |flac wav w64 rf64 aiff"
    "zolf verify -j 2 --q|--quiet"
    "zolf encode --l|--lossless"
  )
  for case in "${cases[@]}"; do
    line=${case%%|*} expected=${case#*|}
    got=$(bash -c '
      source "$1"; source "$2"; line=$3
      COMP_LINE=$line COMP_POINT=${#line}
      read -ra COMP_WORDS <<<"$line"
      [[ $line == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _zolf
      echo "${COMPREPLY[*]}"' completion "$helpers" "$root/share/bash-completion/completions/zolf" "$line")
    [[ $got == "$expected" ]] || die "completing '$line' gives '$got', not '$expected'"
  done
}

check_gstreamer() {
  if ! gst_plugin_built; then
    echo "install-check: the GStreamer plugin was not built: not checked"
    return
  fi
  step "the installed GStreamer plugin"
  local plugin_dir=$libdir/gstreamer-1.0 report
  report=$(GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$scratch/registry.bin gst-inspect-1.0 zolfdec) ||
    die "gst-inspect-1.0 zolfdec"
  grep -q "Filename *$plugin_dir/libgstzolf.so" <<<"$report" || die "zolfdec was not loaded from $plugin_dir"
  grep -q "License *BSD$" <<<"$report" || die "the plugin's licence is not BSD"
  # The render's rate downstream: only zolfdec, not wavparse, gives it.
  GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$scratch/registry.bin \
    gst-launch-1.0 -q filesrc location="$sample" ! decodebin ! audio/x-raw,rate=176400 ! fakesink ||
    die "gst-launch-1.0 filesrc ! decodebin ! fakesink of the sample"
}

# Audacious loads its plugins from lib/<multiarch>/audacious below the
# prefix of its own program: a copy of the player in the prefix's bin/ plays
# the installed plugin where it lies, with Audacious's filewriter (linked in
# beside it, with sndfile and audpl) writing what it plays, headless. The
# copy and the links go once it has played.
check_audacious() {
  if ! audacious_plugin_built; then
    echo "install-check: the Audacious plugin was not built: not checked"
    return
  fi
  step "the installed Audacious plugin, played by audacious -H from the prefix"
  [[ -x /usr/bin/audacious ]] || die "the Audacious plugin was built, but Audacious is not installed (scripts/install-deps.sh audacious)"
  local plugins=$libdir/audacious system_plugins added=() plugin
  system_plugins=$(pkg-config --variable=plugin_dir audacious)
  cp /usr/bin/audacious "$root/bin/audacious"
  added+=("$root/bin/audacious")
  for plugin in Output/filewriter.so Input/sndfile.so Container/audpl.so; do
    mkdir -p "$plugins/${plugin%/*}"
    ln -s "$system_plugins/$plugin" "$plugins/$plugin"
    added+=("$plugins/$plugin")
  done

  local run=$scratch/audacious stream played
  for stream in "$sample" "$work/tones-48k.wav"; do
    rm -rf "$run"
    bash "$source_dir/audacious/tests/prepare-config.sh" "$run/config" "$run/out" zolf.format=16 \
      audacious.output_bit_depth=16
    XDG_CONFIG_HOME=$run/config XDG_CACHE_HOME=$run/cache XDG_DATA_HOME=$run/data \
      timeout 60 "$root/bin/audacious" -H -q "$stream" </dev/null >"$run/log" 2>&1 ||
      die "audacious -H -q $stream (see $run/log)"
    grep -qx "input $plugins/Input/zolf.so" "$run/config/audacious/plugin-registry" ||
      die "Audacious did not find the plugin in $plugins/Input"
    played=$run/out/$(basename "$stream")
    [[ -f $played ]] || die "Audacious wrote nothing for $stream (see $run/log)"
    zolf decode -q --bits 16 "$stream" -o "$run/cli.wav" || die "zolf decode --bits 16 of $stream"
    [[ $(soxi -r "$played") == $(soxi -r "$run/cli.wav") ]] ||
      die "Audacious played $stream at $(soxi -r "$played") Hz, zolf decode renders it at $(soxi -r "$run/cli.wav") Hz"
    wave_data "$played" "$run/played.raw"
    wave_data "$run/cli.wav" "$run/cli.raw"
    cmp -s "$run/played.raw" "$run/cli.raw" || die "what Audacious played of $stream differs from zolf decode --bits 16"
  done
  rm -f "${added[@]}"
  rmdir -p --ignore-fail-on-non-empty "$plugins/Output" "$plugins/Container" 2>/dev/null || true
}

# --- packages ------------------------------------------------------------------------

# The files of each package: one pattern a line, below /.
package_files() {
  local doc="usr/share/doc/$1"
  case $1 in
    libzolf0) printf '%s\n' "usr/lib/$multiarch/libzolf.so.0" "usr/lib/$multiarch/libzolf.so.$version" \
      "$doc/copyright" "$doc/changelog.Debian.gz" ;;
    libzolf-dev) printf '%s\n' usr/include/zolf/zolf.h usr/include/zolf/version.h \
      "usr/lib/$multiarch/libzolf.so" "usr/lib/$multiarch/libzolf.a" "usr/lib/$multiarch/pkgconfig/zolf.pc" \
      "usr/lib/$multiarch/cmake/zolf/zolf*.cmake" "$doc/copyright" "$doc/changelog.Debian.gz" ;;
    zolf) printf '%s\n' usr/bin/zolf usr/share/man/man1/zolf.1.gz usr/share/bash-completion/completions/zolf \
      "$doc/copyright" "$doc/changelog.Debian.gz" "$doc/changelog.gz" "$doc/README.md" ;;
    gstreamer1.0-zolf) printf '%s\n' "usr/lib/$multiarch/gstreamer-1.0/libgstzolf.so" \
      "$doc/copyright" "$doc/changelog.Debian.gz" ;;
    audacious-plugin-zolf) printf '%s\n' "usr/lib/$multiarch/audacious/Input/zolf.so" \
      "$doc/copyright" "$doc/changelog.Debian.gz" ;;
  esac
}

check_packages() {
  step "cpack -G DEB, lintian"
  local packages=$scratch/packages
  (cd "$build" && cpack -G DEB -B "$packages" >"$scratch/cpack.log" 2>&1) || die "cpack -G DEB (see $scratch/cpack.log)"
  local -a names=(libzolf0 libzolf-dev zolf)
  gst_plugin_built && names+=(gstreamer1.0-zolf)
  audacious_plugin_built && names+=(audacious-plugin-zolf)
  local name deb contents
  for name in "${names[@]}"; do
    deb=$packages/${name}_$version-1_$(dpkg --print-architecture).deb
    [[ -f $deb ]] || die "cpack made no $(basename "$deb")"
    contents=$scratch/contents/$name
    mkdir -p "$contents"
    dpkg-deb -x "$deb" "$contents"
    package_files "$name" | files_match "$contents" "$name"
  done
  dpkg-deb -f "$packages/libzolf-dev_$version-1_"*.deb Depends | grep -q "libzolf0 (= $version-1)" ||
    die "libzolf-dev does not depend on its libzolf0"
  dpkg-deb --ctrl-tarfile "$packages/libzolf0_$version-1_"*.deb | tar -xO ./shlibs | grep -q '^libzolf 0 libzolf0 ' ||
    die "libzolf0 has no shlibs file"

  local report
  report=$(lintian "$packages"/*.deb 2>&1 | grep -v 'running with root privileges' || true)
  [[ -z $report ]] || echo "$report"
  if grep -q '^E: ' <<<"$report"; then
    die "lintian reports errors"
  fi
}

# --- ABI ---------------------------------------------------------------------------------

check_abi() {
  step "libzolf's ABI against libzolf/abi/"
  local library=$libdir/libzolf.so.0 foreign
  # Only zolf_* leaves the library; the version script's node (ZOLF_0) is
  # listed as an absolute symbol.
  foreign=$(nm -D --defined-only "$library" | grep -v ' zolf_' | grep -v ' A ZOLF_[0-9]*$' || true)
  [[ -z $foreign ]] || die "libzolf.so.0 exports more than zolf_*: $foreign"

  if [[ $(dpkg --print-architecture) != amd64 ]]; then
    echo "install-check: the ABI baseline is of x86-64: not compared on $(dpkg --print-architecture)"
    return
  fi
  [[ -f $abi_baseline ]] || die "no ABI baseline $abi_baseline (scripts/update-abi-baseline.sh makes it)"
  readelf -S "$library" | grep -q '\.debug_info' || die "libzolf.so.0 has no debug information: build RelWithDebInfo"
  local status=0
  abidiff --drop-private-types --headers-dir2 "$root/include/zolf" "$abi_baseline" "$library" \
    >"$scratch/abidiff.txt" || status=$?
  # abidiff's status is a bit set: 1 error, 2 usage, 4 a change, 8 a
  # removed call. A changed type is only "a change" to it, so anything
  # removed or changed fails; only added calls and types pass.
  if ((status & 3)); then
    cat "$scratch/abidiff.txt"
    die "abidiff could not compare (status $status)"
  fi
  if ((status & 8)) || grep -Eq '[1-9][0-9]* (Removed|Changed)' "$scratch/abidiff.txt"; then
    cat "$scratch/abidiff.txt"
    die "libzolf.so.0 breaks the ABI of the baseline: keep the old calls and types, or raise the soversion" \
      "(and record the new ABI with scripts/update-abi-baseline.sh)"
  fi
  if ((status & 4)); then
    cat "$scratch/abidiff.txt"
    echo "install-check: the ABI grew compatibly; record it with scripts/update-abi-baseline.sh"
  fi
}

install_into_scratch
check_install_layout
check_strip
use_the_install
build_programs
check_cli
check_decoding
check_encoding
check_gstreamer
check_audacious
check_packages
# Last: a change of the C API that the baseline has not recorded yet fails
# here, after every other check has had its say.
check_abi
echo "install-check: all checks passed"
