#!/usr/bin/env bash
# scripts/deps.sh asks for the programs' own packages by default and for the
# test tools only with --tests: on a machine where nothing is installed (a
# dpkg-query that knows no package) it names what it would install.
# Usage: deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quendra-deps-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
printf '#!/bin/sh\nexit 1\n' >"$scratch/dpkg-query"
chmod +x "$scratch/dpkg-query"
faults=0
wanted() {  # deps.sh's arguments -> the packages it finds missing, one a line
  local status=0
  PATH="$scratch:$PATH" QUENDRA_NO_INSTALL=1 bash "$source_dir/scripts/deps.sh" "$@" 2>"$scratch/said" || status=$?
  [ "$status" = 77 ] || { echo "FAULT: deps.sh $*: status $status" >&2; faults=$((faults + 1)); }
  sed -n 's/^Missing Debian packages: //p' "$scratch/said" | tr ' ' '\n'
}
check() {  # label, list, package, expected (yes/no)
  if grep -qx "$3" <<<"$2"; then got=yes; else got=no; fi
  [ "$got" = "$4" ] || { echo "FAULT: $1: $3 listed: $got, expected $4" >&2; faults=$((faults + 1)); }
}
program=$(wanted)
tests=$(wanted --tests)
for p in g++ cmake libpng-dev libgif-dev libsdl2-dev libcli11-dev help2man gnuplot-nox; do
  check "deps.sh" "$program" "$p" yes
  check "deps.sh --tests" "$tests" "$p" yes
done
for p in libgtest-dev libbenchmark-dev parallel xvfb xdotool clang libfast-float-dev emscripten chromium; do
  check "deps.sh" "$program" "$p" no
done
for p in libgtest-dev libgmock-dev libbenchmark-dev parallel xvfb xdotool clang; do
  check "deps.sh --tests" "$tests" "$p" yes
done
check "deps.sh help2man" "$(wanted help2man)" help2man yes
[ "$faults" = 0 ] || exit 1
echo "the programs' packages by default, the test tools with --tests"
