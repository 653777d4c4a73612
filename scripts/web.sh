#!/usr/bin/env bash
# Builds the page into build-web/ and serves it on 127.0.0.1 with Python's
# static server, printing its address; with --build it only builds.
#   bash scripts/web.sh [--build]
# The core is built to WebAssembly with Debian's emscripten (installed when
# missing, as scripts/install-deps.sh installs everything), then the page's
# scripts, its npm packages (web/package-lock.json), the wasm and the shipped
# settings library are put into one file, build-web/index.html, that works
# opened from disk as well as from any static server.
# TONEWARP_WEB_PORT chooses the port (8024 unless set).
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=false
case "${1:-}" in
  --build) build_only=true ;;
  "") ;;
  *) echo "usage: bash scripts/web.sh [--build]" >&2; exit 64 ;;
esac

# Node.js and npm: the machine's own when it has them, Debian's otherwise.
node_packages=()
command -v node >/dev/null || node_packages+=(nodejs)
command -v npm >/dev/null || node_packages+=(npm)
bash scripts/install-deps.sh emscripten "${node_packages[@]}"

# Debian's emscripten runs its JavaScript tools with Debian's Node.js modules
# (acorn); a Node.js from elsewhere does not look for them there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Debian ships the system libraries prebuilt in a frozen cache that emscripten
# only reads; nothing is built into it.

emcmake cmake -S web -B build-web/core -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web/core --parallel 8

if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
node web/build.mjs build-web/core/tonewarp_core.js build-web

if [ "$build_only" = true ]; then
  exit 0
fi
port="${TONEWARP_WEB_PORT:-8024}"
echo "TONEWARP page: http://127.0.0.1:$port/ (or open build-web/index.html; Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
