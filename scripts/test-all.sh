#!/usr/bin/env bash
# Builds every preset with warnings as errors and runs all their tests:
# native (and its install, scripts/install-check.sh, and the Python module,
# scripts/test-python.sh), wasm (the web player in
# chromium, checked against the native build),
# win32 (under Wine), win64 (libsndfile built for it first by
# scripts/windows-deps.sh; zolf.exe and the installed DLL under 64-bit Wine,
# checked against the native build), arm64 (under qemu-aarch64), asan (AddressSanitizer +
# UndefinedBehaviorSanitizer) and tsan (ThreadSanitizer); then fuzzes each
# fuzz target for 30 seconds (fuzz/run_fuzzers.sh). Stops at the first
# failure; a fuzzer finding is one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh all

for preset in native wasm win32 win64 arm64 asan tsan; do
  echo "=== $preset"
  # zolf.exe writes its outputs through libsndfile, which Debian does not
  # ship for Windows.
  if [[ $preset == win64 ]]; then
    bash scripts/windows-deps.sh win64
  fi
  cmake --preset "$preset" -DZOLF_WERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  if [[ $preset == native ]]; then
    bash scripts/install-check.sh build/native
    bash scripts/test-python.sh build/native
  fi
done

echo "=== fuzz"
bash fuzz/run_fuzzers.sh --parallel 30
