#!/usr/bin/env bash
# Builds the libraries that zolf.exe writes its sound files through and
# that Debian ships for Linux only: libsndfile, with the FLAC, Ogg, Vorbis
# and Opus libraries it writes FLAC through, static, for a Windows preset:
#
#   bash scripts/windows-deps.sh [PRESET]      (win64 by default)
#
# They come from Debian 12's own source packages, at the versions of the
# build machine's libsndfile1-dev and its libraries (so the headers are the
# ones the native build compiles against), Debian's patches applied. apt
# fetches and verifies them with a configuration of its own (a deb-src list
# for bookworm and bookworm-security, Debian's keyring, its state and cache)
# inside the build folder; nothing on the system changes. The result lands
# in build/PRESET/windows-deps/ (include/, lib/, and licenses/ with each
# package's copyright file, which the zip carries beside zolf.exe), where
# CMake looks for it. Returns at once when it is already there for these
# versions.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

preset=${1:-win64}
case $preset in
  win64) mingw=x86_64-w64-mingw32 ;;
  win32) mingw=i686-w64-mingw32 ;;
  -h|--help) sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "windows-deps: no Windows preset '$preset' (win64 or win32)" >&2; exit 2 ;;
esac
source_dir=$(pwd)
toolchain=$source_dir/cmake/toolchain-$mingw.cmake
prefix=$source_dir/build/$preset/windows-deps
work=$prefix/work
jobs=${ZOLF_BUILD_JOBS:-6}

die() {
  echo "windows-deps: $*" >&2
  exit 1
}

for tool in apt-get dpkg-source dpkg-query cmake ninja make "$mingw-gcc-posix"; do
  command -v "$tool" >/dev/null ||
    die "$tool not found: install the $preset part's packages (bash scripts/install-deps.sh $preset)"
done
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[[ -r $keyring ]] || die "$keyring not found: install debian-archive-keyring"

# The source package and version behind each development package the
# native build has, in the order they build (each on the ones before it).
sources=()
for dev in libogg-dev libvorbis-dev libopus-dev libflac-dev libsndfile1-dev; do
  status=$(dpkg-query -W -f='${Status}' "$dev" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] ||
    die "$dev is not installed: the Windows libraries are built at the native build's versions" \
      "(bash scripts/install-deps.sh cli)"
  sources+=("$(dpkg-query -W -f='${source:Package}=${source:Version}' "$dev")")
done
stamp=$prefix/.windows-deps
if [[ -f $stamp && $(cat "$stamp") == "${sources[*]}" && -d $prefix/licenses ]]; then
  echo "windows-deps: ${sources[*]} already built in $prefix"
  exit 0
fi

started=$SECONDS
rm -rf "$prefix"
mkdir -p "$work/apt/state/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" \
  "$work/src" "$work/build"

# --- the source packages, through apt with a configuration of our own ----------
cat >"$work/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
apt_options=(
  -o "Dir::Etc::sourcelist=$work/apt/sources.list"
  -o "Dir::Etc::sourceparts=$work/apt/sources.list.d"
  -o "Dir::State=$work/apt/state"
  -o "Dir::State::status=/dev/null"
  -o "Dir::Cache=$work/apt/cache"
  -o "APT::Sandbox::User=$(id -un)"
)
echo "windows-deps: fetching ${sources[*]}"
apt-get "${apt_options[@]}" -q update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; die "apt-get update failed"; }
(cd "$work/src" && apt-get "${apt_options[@]}" -q source --download-only "${sources[@]}") >>"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; die "apt-get source failed"; }

# Unpacked with Debian's patches applied, each into a folder named after it.
unpacked() { echo "$work/src/${1%%=*}"; }
for package in "${sources[@]}"; do
  name=${package%%=*} version=${package#*=}
  dsc=$work/src/${name}_${version#*:}.dsc
  [[ -f $dsc ]] || die "apt fetched no $dsc"
  dpkg-source -x "$dsc" "$(unpacked "$package")" >>"$work/unpack.log" 2>&1 ||
    { cat "$work/unpack.log" >&2; die "dpkg-source -x $dsc failed"; }
done

# --- building, static, with the preset's compilers ------------------------------
# The preset's toolchain, finding what the steps before installed.
cat >"$work/toolchain.cmake" <<EOF
include("$toolchain")
list(PREPEND CMAKE_FIND_ROOT_PATH "$prefix")
set(ENV{PKG_CONFIG_LIBDIR} "$prefix/lib/pkgconfig")
EOF
# Never -ffast-math (which Vorbis' own configure script would add); SSE2
# on 32-bit x86, as the toolchain file sets for CMake's builds.
flags="-O2 -DNDEBUG -ffp-contract=off"
[[ $mingw == i686-* ]] && flags+=" -msse2 -mfpmath=sse"
cmake_build() {
  local package=$1 name=${1%%=*}
  shift
  echo "windows-deps: building $package"
  {
    cmake -S "$(unpacked "$package")" -B "$work/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" &&
      cmake --build "$work/build/$name" -j "$jobs" && cmake --install "$work/build/$name"
  } >"$work/build/$name.log" 2>&1 || { tail -n 40 "$work/build/$name.log" >&2; die "building $package failed"; }
}
# Opus 1.3.1's release lacks a file its CMake build includes: Debian builds
# it with its configure script, and so do we.
configure_build() {
  local package=$1 name=${1%%=*}
  shift
  echo "windows-deps: building $package"
  mkdir -p "$work/build/$name"
  {
    cd "$work/build/$name" &&
      "$(unpacked "$package")/configure" --host="$mingw" CC="$mingw-gcc-posix" CFLAGS="$flags" --prefix="$prefix" \
        --disable-shared --enable-static "$@" &&
      make -j "$jobs" && make install
  } >"$work/build/$name.log" 2>&1 || { tail -n 40 "$work/build/$name.log" >&2; die "building $package failed"; }
}

cmake_build "${sources[0]}" -DINSTALL_DOCS=OFF
cmake_build "${sources[1]}"
configure_build "${sources[2]}" --disable-doc --disable-extra-programs
cmake_build "${sources[3]}" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
  -DBUILD_CXXLIBS=OFF -DWITH_OGG=ON
# libsndfile finds FLAC through a module of its own, which leaves out the
# definition that a static libFLAC needs on Windows.
cmake_build "${sources[4]}" -DCMAKE_C_FLAGS=-DFLAC__NO_DLL -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF
grep -q 'Requires.private: flac ogg vorbis vorbisenc opus' "$prefix/lib/pkgconfig/sndfile.pc" ||
  die "libsndfile was built without FLAC, Ogg, Vorbis or Opus (see $work/build/libsndfile.log)"

# What their licences ask of a program that carries them: Debian's
# summary of each package's copyright holders and licences, and the LGPL
# that libsndfile is under in full.
mkdir -p "$prefix/licenses"
for package in "${sources[@]}"; do
  cp "$(unpacked "$package")/debian/copyright" "$prefix/licenses/${package%%=*}.txt"
done
cp "$(unpacked "${sources[4]}")/COPYING" "$prefix/licenses/libsndfile-COPYING.txt"

# The sources and objects are not needed once installed.
rm -rf "$work/src" "$work/build" "$work/apt/cache"
echo "${sources[*]}" >"$stamp"
echo "windows-deps: ${sources[*]} built into $prefix in $((SECONDS - started)) s"
