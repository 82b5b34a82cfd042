#!/usr/bin/env bash
# Builds Quendra with its tests and benchmarks and runs every test, after
# installing what the tests need besides the programs' own packages
# (scripts/deps.sh --tests), with the Python module. Extra arguments go to
# CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --tests
bash scripts/build.sh -DQUENDRA_TESTS=ON -DQUENDRA_BENCHMARKS=ON -DQUENDRA_PYTHON=ON "$@"
build_dir=${BUILD_DIR:-build}
# The unit tests first, so that a broken one fails fast, then the others
# (physics, faults, window, browser, package, python, cluster), less the
# labels QUENDRA_SKIP_LABELS names ("browser|package").
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" -L '^unit$'
skip=${QUENDRA_SKIP_LABELS:-}
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" -LE "^(unit${skip:+|$skip})\$"
