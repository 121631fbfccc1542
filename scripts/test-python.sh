#!/usr/bin/env bash
# Tests the Python module `zolf` (python/) against a native build:
#
#   bash scripts/test-python.sh [BUILD_DIR] [PYTEST ARGS...]     (default build/native)
#
# Installs the build's libzolf below BUILD_DIR/python-test/prefix, builds
# and installs the module from a copy of python/ with
# `pip install --no-build-isolation` into BUILD_DIR/python-test/site (the
# route a user takes, against pkg-config), and runs its tests with Debian's
# python3 and the build's zolf (and zolf_long_stream, for seeks past 2^32
# frames) as the reference. Nothing is written outside
# BUILD_DIR/python-test. Where the build also made the module itself
# (-DZOLF_PYTHON=ON), that one is checked to load and decode too.
# The packages it needs: scripts/install-deps.sh python.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
shift $(($# > 0 ? 1 : 0))
python=${PYTHON:-/usr/bin/python3}
scratch=$build/python-test

# Whatever the install rules need; nothing to do after a full build.
cmake --build "$build" -j "${JOBS:-2}"

rm -rf "$scratch"
mkdir -p "$scratch/tmp"
for component in lib dev; do
  cmake --install "$build" --prefix "$scratch/prefix" --component "$component" >/dev/null
done
pc=$(find "$scratch/prefix" -name zolf.pc -print -quit)
[[ -n $pc ]] || { echo "test-python: the install holds no zolf.pc" >&2; exit 1; }

# pip builds in the source folder, so it gets a copy to build in.
cp -r "$root/python" "$scratch/source"
rm -rf "$scratch/source/build" "$scratch/source/tests"
PKG_CONFIG_PATH=$(dirname "$pc") TMPDIR=$scratch/tmp \
  "$python" -m pip install --quiet --no-build-isolation --no-deps --no-index --no-cache-dir --root-user-action=ignore \
  --target "$scratch/site" "$scratch/source"

export PYTHONDONTWRITEBYTECODE=1 ZOLF_CLI=$build/zolf ZOLF_LONG_STREAM=$build/zolf_long_stream TMPDIR=$scratch/tmp
if compgen -G "$build/python/zolf/_zolf*.so" >/dev/null; then
  PYTHONPATH=$build/python "$python" -c \
    'import sys, zolf; data, rate = zolf.read(sys.argv[1]); assert rate == 176400 and len(data) == 704512' \
    "$root/samples/fractal-etude.wav"
fi
# From the top folder: `python3 -m pytest` puts the working folder on
# sys.path, and python/zolf there has no extension.
cd "$root"
PYTHONPATH=$scratch/site "$python" -m pytest python/tests -p no:cacheprovider --basetemp="$scratch/pytest" "$@"
