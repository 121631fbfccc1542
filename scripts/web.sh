#!/usr/bin/env bash
# Builds the web player (the wasm preset: the decoding core and its binding,
# compiled to WebAssembly into web/build/) and serves web/ on
# http://127.0.0.1:8000/ until Ctrl-C. The page is static and works offline
# from any folder server; nothing it opens is uploaded.
#   bash scripts/web.sh [PORT]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

port=${1:-8000}
bash scripts/install-deps.sh web
cmake --preset wasm
cmake --build --preset wasm

echo "ZOLF player: http://127.0.0.1:$port/ (Ctrl-C stops it)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory web
