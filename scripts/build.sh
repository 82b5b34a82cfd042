#!/usr/bin/env bash
# Builds Quendra's programs into ${BUILD_DIR:-build}, after installing what they
# need (scripts/deps.sh). Extra arguments go to CMake's configure step. A new
# build leaves the tests and benchmarks out, which need more packages;
# scripts/test.sh builds them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build_dir=${BUILD_DIR:-build}
defaults=()
[ -f "$build_dir/CMakeCache.txt" ] || defaults=(-DQUENDRA_TESTS=OFF -DQUENDRA_BENCHMARKS=OFF)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "${defaults[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
