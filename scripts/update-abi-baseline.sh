#!/usr/bin/env bash
# Records the ABI of a built libzolf.so.0 as the baseline that
# scripts/install-check.sh compares every build with
# (libzolf/abi/libzolf.so.0.abi). Run it deliberately, after a change to
# the C API that keeps old programs working (a new call, a reserved field
# given a meaning) or together with a new soversion; commit the result
# with that change.
# Usage: scripts/update-abi-baseline.sh BUILD_DIR   (a RelWithDebInfo build, x86-64)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[[ $# -eq 1 ]] || { echo "usage: scripts/update-abi-baseline.sh BUILD_DIR" >&2; exit 2; }
library=$1/libzolf/libzolf.so.0
baseline=$source_dir/libzolf/abi/libzolf.so.0.abi

[[ -f $library ]] || { echo "update-abi-baseline: no $library: build the zolf_shared target first" >&2; exit 1; }
if ! readelf -S "$library" | grep -q '\.debug_info'; then
  echo "update-abi-baseline: $library has no debug information: build RelWithDebInfo" >&2
  exit 1
fi

# Only the exported calls and the types of the public headers, with no
# machine's paths and no load-order type numbers. Locations stay, as bare
# file names: abidiff --headers-dir2 tells the public types by them.
mkdir -p "$(dirname "$baseline")"
abidw --no-corpus-path --no-comp-dir-path --short-locs --no-elf-needed --type-id-style hash \
  --exported-interfaces-only --drop-private-types --headers-dir "$source_dir/libzolf/include/zolf" \
  --out-file "$baseline.tmp" "$library"
# The translation units keep their file names, relative to the source tree.
sed -i "s|path='$source_dir/|path='|" "$baseline.tmp"
mv "$baseline.tmp" "$baseline"
echo "update-abi-baseline: wrote $baseline"
