#!/usr/bin/env bash
# Builds both presets with warnings as errors and runs all their tests:
# native first, then win32 (under Wine). Stops at the first failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh

for preset in native win32; do
  echo "=== $preset"
  cmake --preset "$preset" -DZOLF_WERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
