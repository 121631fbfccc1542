#!/usr/bin/env bash
# Installs the Debian packages (and the web tests' npm packages) that the
# named parts of the project need on Debian 12:
#
#   bash scripts/install-deps.sh [PART...]
#
#   cli     the native build: libzolf, zolf, the encoder, their tests
#   gst     the GStreamer plugin and its pipeline tests
#   audacious  the Audacious plugin, and the player and its plugins
#           (filewriter, sndfile) its tests play through
#   web     the web player: Emscripten, and chromium with playwright-core
#   win32   the Winamp plugin: mingw-w64, and Wine to run its tests
#   win64   libzolf and zolf.exe for 64-bit Windows: mingw-w64, 64-bit
#           Wine, and what scripts/windows-deps.sh builds libsndfile with
#   arm64   the AArch64 cross build, tested under qemu
#   python  the Python module and its tests
#   test    what the test command adds: sanitizers, install and package
#           checks, the tools the scripted tests call
#   all     every part (the default)
#
# Safe to run repeatedly: returns at once when everything is already there.
set -euo pipefail

usage() { sed -n '2,20p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }

packages_of() {
  case $1 in
    cli) echo build-essential cmake ninja-build pkgconf googletest libgtest-dev libbenchmark-dev \
              libsndfile1-dev libcli11-dev nlohmann-json3-dev libsoxr-dev help2man ;;
    # Headers, gst-launch/gst-inspect, the base elements (playbin, typefind,
    # appsink), wavparse, gst-discoverer/gst-play.
    gst) echo libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools \
              gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-base-apps ;;
    # Audacious's headers and libaudcore, the player the install check
    # runs, filewriter and sndfile from its plugins.
    audacious) echo audacious-dev audacious audacious-plugins ;;
    # nlohmann-json: libzolf's facts as JSON, on every target.
    web) echo cmake ninja-build emscripten chromium nodejs nlohmann-json3-dev ;;
    win32) echo g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 nlohmann-json3-dev ;;
    # The win64 tests build a C program against the installed DLL with
    # pkg-config's flags, and compare it and zolf.exe with the native
    # build's. scripts/windows-deps.sh fetches Debian's source packages of
    # libsndfile and its codecs (apt, dpkg-dev, the archive's keyring) at
    # the versions of the native build's (the cli part's libsndfile1-dev),
    # and builds Opus with its configure script (make); zolf.exe takes
    # CLI11 and nlohmann-json from the build machine.
    win64) echo g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 pkgconf nlohmann-json3-dev \
                libcli11-dev libsndfile1-dev dpkg-dev debian-archive-keyring make ;;
    arm64) echo g++-aarch64-linux-gnu qemu-user nlohmann-json3-dev ;;
    python) echo python3 python3-dev python3-pybind11 python3-numpy python3-pytest python3-setuptools python3-pip \
                 python3-matplotlib ;;
    # Sanitizer builds, the scripted tests' tools, and installing and
    # packaging (scripts/install-check.sh): the manual page, cpack's
    # dependency lists, lintian, the ABI check, the completion's helpers.
    test) echo clang libclang-rt-14-dev llvm sox hyperfine jq flac time bc \
               dpkg-dev file lintian abigail-tools bash-completion ;;
    *) return 1 ;;
  esac
}

all_parts=(cli gst audacious web win32 win64 arm64 python test)
parts=("$@")
[[ ${#parts[@]} -eq 0 ]] && parts=(all)

packages=()
want_web=0
for part in "${parts[@]}"; do
  case $part in
    -h|--help) usage; exit 0 ;;
    all) for p in "${all_parts[@]}"; do read -ra more <<<"$(packages_of "$p")"; packages+=("${more[@]}"); done
         want_web=1 ;;
    *) if ! list=$(packages_of "$part"); then
         echo "install-deps: unknown part '$part' (parts: ${all_parts[*]} all)" >&2
         exit 2
       fi
       read -ra more <<<"$list"; packages+=("${more[@]}")
       [[ $part == web ]] && want_web=1 ;;
  esac
done

as_root=()
if [[ $(id -u) -ne 0 ]] && command -v sudo >/dev/null; then
  as_root=(sudo)
fi

# The web player's browser tests drive chromium through npm's playwright-core,
# installed beside them (web/tests/package.json).
install_web_test_packages() {
  local tests_dir
  tests_dir="$(dirname "${BASH_SOURCE[0]}")/../web/tests"
  [[ -f $tests_dir/node_modules/playwright-core/package.json ]] && return 0
  # A nodejs that brings its own npm conflicts with Debian's npm package.
  if ! command -v npm >/dev/null; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends npm
  fi
  echo "install-deps: installing the web tests' npm packages"
  npm ci --prefix "$tests_dir" --no-audit --no-fund
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -ne 0 ]]; then
  echo "install-deps: installing ${missing[*]}"
  if [[ $(id -u) -ne 0 && ${#as_root[@]} -eq 0 ]]; then
    echo "install-deps: need root (or sudo) to install packages" >&2
    exit 1
  fi
  # Wine runs the 32-bit test binaries with its i386 half.
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [[ $want_web -eq 1 ]]; then
  install_web_test_packages
fi
