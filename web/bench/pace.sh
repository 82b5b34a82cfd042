#!/usr/bin/env bash
# The WebAssembly build's pace against the native one: builds bench/pace_driver
# natively (build/, or NATIVE_BUILD) and for Node.js with Debian's emscripten
# (build-wasm/, or WASM_BUILD, the tree of scripts/web.sh), then runs the two
# in turn, the order swapped each round, and prints for each work the medians
# over the rounds of the cold and the steady-state seconds and of the ratio
# WebAssembly / native of each round. Fails when the two builds' results differ.
#   bash web/bench/pace.sh [rounds, default 5] [repetitions per run, default 7]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-5}
repetitions=${2:-7}
case "$rounds$repetitions" in *[!0-9]*|'') echo "usage: pace.sh [rounds] [repetitions]" >&2; exit 2 ;; esac
[ "$rounds" -ge 1 ] && [ "$repetitions" -ge 2 ] || { echo "pace.sh: at least 1 round and 2 repetitions" >&2; exit 2; }
native=${NATIVE_BUILD:-build}
wasm=${WASM_BUILD:-build-wasm}

[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j4 --target pace_driver >/dev/null
# Debian's emscripten works offline; its JavaScript tools look for their
# packages in Debian's folder.
export NODE_PATH=/usr/share/nodejs
[ -f "$wasm/CMakeCache.txt" ] || emcmake cmake -S . -B "$wasm" -DCMAKE_BUILD_TYPE=Release \
  -DQUENDRA_WEB_SITE="$PWD/build-web" -DQUENDRA_TESTS=OFF -DQUENDRA_BENCHMARKS=OFF >/dev/null
cmake --build "$wasm" -j4 --target quendra-pace >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((r = 1; r <= rounds; ++r)); do
  runs=(native wasm)
  ((r % 2)) || runs=(wasm native)
  for side in "${runs[@]}"; do
    if [ "$side" = native ]; then
      "$native/bench/pace_driver" "$repetitions" | sed "1d; s/^/$r,native,/" >>"$out/lines"
    else
      node "$wasm/web/quendra-pace.js" "$repetitions" | sed "1d; s/^/$r,wasm,/" >>"$out/lines"
    fi
  done
done

# round,side,work,first,steady,digest
awk -F, '
  function median(list,   n, i, j, t, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    key = $1 SUBSEP $3
    first[$2, key] = $4; steady[$2, key] = $5; digest[$2, $3] = digest[$2, $3] == "" ? $6 : digest[$2, $3]
    if ($6 != digest[$2, $3]) bad = bad " " $3 " (" $2 " differs between rounds)"
    if (!($3 in seen)) { seen[$3] = 1; works[++count] = $3 }
    rounds[$1] = 1
  }
  END {
    for (w = 1; w <= count; ++w) if (digest["native", works[w]] != digest["wasm", works[w]]) bad = bad " " works[w]
    if (bad != "") { print "pace.sh: the two builds gave other results:" bad > "/dev/stderr"; exit 1 }
    printf "%-11s %13s %13s %11s %13s %13s %11s\n", "work", "native_first", "wasm_first", "first_ratio",
      "native_steady", "wasm_steady", "ratio"
    for (w = 1; w <= count; ++w) {
      nf = wf = fr = ns = ws = sr = ""
      for (r in rounds) {
        k = r SUBSEP works[w]
        nf = nf " " first["native", k]; wf = wf " " first["wasm", k]; fr = fr " " first["wasm", k] / first["native", k]
        ns = ns " " steady["native", k]; ws = ws " " steady["wasm", k]; sr = sr " " steady["wasm", k] / steady["native", k]
      }
      printf "%-11s %13.4f %13.4f %11.2f %13.4f %13.4f %11.2f\n", works[w], median(nf), median(wf), median(fr),
        median(ns), median(ws), median(sr)
    }
  }' "$out/lines"
