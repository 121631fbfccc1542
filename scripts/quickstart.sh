#!/usr/bin/env bash
# From a fresh Debian 12 checkout to a hi-res render of the bundled sample:
# installs the packages the command-line tool needs, builds the native preset and decodes
# samples/fractal-etude.wav (44.1 kHz) at the highest rate up to 192 kHz.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh cli
cmake --preset native
cmake --build --preset native --target zolf

sample=samples/fractal-etude.wav
out=build/fractal-etude-hires.wav
build/native/zolf info "$sample"
echo
build/native/zolf decode "$sample" -f -o "$out"
echo
build/native/zolf info "$out"
echo
echo "The hi-res render is in $out"
