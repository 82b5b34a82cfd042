#!/usr/bin/env bash
# Builds Quendra's pages into build-web/ (index.html the simulator, lab.html the
# lab, their scripts with the WebAssembly inside, the licence and the notices
# of what they bundle), ready to open from the folder or to serve. The CMake
# tree of the WebAssembly build is build-wasm/, apart from the site. As root it installs the Debian packages it needs; as another user
# it prints the exact apt-get line. With --tests it also installs Chromium for
# the browser tests. With QUENDRA_WEB_NO_INSTALL=1 it installs nothing and ends
# with status 77 when something is missing (the tests use this).
set -euo pipefail
cd "$(dirname "$0")/.."
site=build-web
tree=build-wasm

packages=(cmake make emscripten libfast-float-dev libcli11-dev)
[ "${1:-}" = --tests ] && packages+=(chromium)
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
QUENDRA_NO_INSTALL=${QUENDRA_WEB_NO_INSTALL:-0} bash scripts/deps.sh "${packages[@]}"

# The chart library and the test tools, at the versions in the lock file.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

# Debian's emscripten works offline; its JavaScript tools look for their
# packages in Debian's folder.
export NODE_PATH=/usr/share/nodejs
# An earlier build kept its CMake tree inside the site.
[ -f "$site/cmake/CMakeCache.txt" ] && rm -rf "$site/cmake"
emcmake cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DQUENDRA_WEB_SITE="$PWD/$site" \
  -DQUENDRA_TESTS=OFF -DQUENDRA_BENCHMARKS=OFF >/dev/null
cmake --build "$tree" -j"$(nproc)"
cp web/node_modules/uplot/dist/uPlot.iife.min.js web/node_modules/uplot/dist/uPlot.min.css "$site/"

echo
echo "The pages are in $site/: open $site/index.html in a browser, or serve the folder with"
echo "  python3 -m http.server -d $site"
echo "and open http://localhost:8000/"
