#!/usr/bin/env bash
# Installs what building and testing every preset needs on Debian 12.
# Safe to run repeatedly: returns at once when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkgconf
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  # The GStreamer plugin (gst/): headers, gst-launch/gst-inspect, the base
  # elements (playbin, typefind, appsink), wavparse, gst-discoverer/gst-play.
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-base-apps
  wine wine32:i386
  clang libclang-rt-14-dev llvm
  libsndfile1-dev libcli11-dev nlohmann-json3-dev libsoxr-dev sox hyperfine jq flac
  time bc
  emscripten chromium nodejs
  g++-aarch64-linux-gnu qemu-user
  # Installing and packaging (scripts/install-check.sh): the manual page,
  # cpack's dependency lists, lintian, the ABI check, the completion's helpers.
  help2man dpkg-dev file lintian abigail-tools bash-completion
)

# The web player's browser tests drive chromium through npm's playwright-core,
# installed beside them (web/tests/package.json).
install_web_test_packages() {
  local tests_dir
  tests_dir="$(dirname "${BASH_SOURCE[0]}")/../web/tests"
  [[ -f $tests_dir/node_modules/playwright-core/package.json ]] && return 0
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
as_root=()
if [[ $(id -u) -ne 0 ]] && command -v sudo >/dev/null; then
  as_root=(sudo)
fi
if [[ ${#missing[@]} -eq 0 ]]; then
  install_web_test_packages
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -ne 0 && ${#as_root[@]} -eq 0 ]]; then
  echo "install-deps: need root (or sudo) to install packages" >&2
  exit 1
fi

# Wine runs the 32-bit test binaries with its i386 half.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
install_web_test_packages
