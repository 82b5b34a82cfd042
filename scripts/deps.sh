#!/usr/bin/env bash
# Installs Debian packages, or says exactly what to install:
#   deps.sh              what building and running the programs needs
#   deps.sh --tests      that, and what only the tests and benchmarks need
#   deps.sh PACKAGE...   the packages named (scripts/web.sh names the pages')
# As root it installs what is missing; as another user it prints the apt-get
# line and ends with status 1. With QUENDRA_NO_INSTALL=1 it installs nothing
# and ends with status 77 when something is missing.
set -euo pipefail

# The compiler and build tools, the libraries the programs link, SDL2 for the
# window, help2man for the man pages and gnuplot for the plots.
program=(cmake make g++ pkg-config libpng-dev libgif-dev libsdl2-dev libcli11-dev help2man
         gnuplot-nox)
# GoogleTest and Google Benchmark; GNU parallel for the sweep's commands; Xvfb
# and xdotool for the window test; clang and its runtime for the fuzzer;
# dpkg-dev for the package's library dependencies; pybind11 and numpy for the
# Python module.
tests=(libgtest-dev libgmock-dev libbenchmark-dev
       python3-dev pybind11-dev python3-pybind11 python3-numpy
       parallel slurm-wlm munge
       xvfb xdotool
       clang libclang-rt-14-dev
       dpkg-dev)

case "${1:-}" in
  "") packages=("${program[@]}") ;;
  --tests) packages=("${program[@]}" "${tests[@]}") ;;
  -*) echo "usage: deps.sh [--tests | PACKAGE...]" >&2; exit 2 ;;
  *) packages=("$@") ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "${QUENDRA_NO_INSTALL:-0}" = 1 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  exit 77
elif [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
