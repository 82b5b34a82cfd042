#!/usr/bin/env bash
# The browser tests: builds the pages (installing nothing) and runs the tests
# of web/tests in Debian's Chromium against the native programs given.
#   run.sh QUENDRA QUENDRA_SIM
# Ends with status 77, and says why, when Chromium, Node.js or the WebAssembly
# toolchain is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export QUENDRA="$1" QUENDRA_SIM="$2"

chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "SKIPPED: no chromium on PATH (bash scripts/web.sh as root installs what the pages need; apt-get install chromium for the tests)"
  exit 77
fi
if ! command -v node >/dev/null; then
  echo "SKIPPED: no node on PATH (apt-get install nodejs npm)"
  exit 77
fi
if [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
  echo "SKIPPED: the browser tests' playwright-core needs Node.js 20 or later; this is $(node --version)"
  exit 77
fi
# The build's log beside its CMake tree, out of the site.
log="$root/build-wasm/web-build.log"
mkdir -p "$root/build-wasm"
QUENDRA_WEB_NO_INSTALL=1 bash "$root/scripts/web.sh" >"$log" 2>&1
status=$?
if [ $status -eq 77 ]; then
  echo "SKIPPED: $(tail -1 "$log")"
  exit 77
elif [ $status -ne 0 ]; then
  cat "$log"
  exit 1
fi
export QUENDRA_CHROMIUM="$chromium" QUENDRA_SITE="$root/build-web"
cd "$here" && node --test --test-concurrency=1 ./*.test.mjs
