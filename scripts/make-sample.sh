#!/usr/bin/env bash
# Remakes the bundled sample, samples/fractal-etude.wav: the project's own
# melody (tools/make_sample synthesises it, a plucked A minor phrase with
# four harmonics over a bass line, 44.1 kHz, 16-bit mono) coded by
# `zolf encode` with its default settings and the sample's two tags.
# Usage: scripts/make-sample.sh [BUILD_DIR]   (default build/native, built
# here with its tests, which make_sample belongs to)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/native}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset native -S "$root"
fi
cmake --build "$build" --target make_sample zolf

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/make_sample" melody "$scratch/melody.wav"
"$build/zolf" encode "$scratch/melody.wav" -f -o "$root/samples/fractal-etude.wav" \
  --tag "title=Fractal Étude" --tag "artist=The ZOLF authors"
