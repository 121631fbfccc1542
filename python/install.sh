#!/usr/bin/env bash
# Installs the Python module zolf for the current user, from this checkout,
# on Debian 12:
#
#   bash python/install.sh [PREFIX]        (default $HOME/.local)
#
# 1. the Debian packages it needs: scripts/install-deps.sh cli python;
# 2. libzolf, built in build/python-lib and installed below PREFIX;
# 3. the module, built by pip against that libzolf (pkg-config) and
#    installed with --user, without a package index.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=$(mkdir -p "${1:-$HOME/.local}" && cd "${1:-$HOME/.local}" && pwd)
build=$root/build/python-lib
python=/usr/bin/python3

bash "$root/scripts/install-deps.sh" cli python
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
for component in lib dev; do
  cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done
pc=$(find "$prefix/lib" -path '*/pkgconfig/zolf.pc' -print -quit)

# pip builds in the source folder: a copy keeps the checkout clean.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/python" "$work/source"
rm -rf "$work/source/build" "$work/source/tests"
PKG_CONFIG_PATH=$(dirname "$pc") "$python" -m pip install --quiet --user --break-system-packages \
  --no-build-isolation --no-deps --no-index --no-cache-dir --root-user-action=ignore "$work/source"
"$python" -c 'import zolf; print("zolf", zolf.__version__, "on libzolf", zolf.library_version(), "from", zolf.__file__)'
