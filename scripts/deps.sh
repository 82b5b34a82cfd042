#!/usr/bin/env bash
# Installs Debian packages, or says exactly what to install: with no arguments
# the ones the build and the tests need, otherwise the ones named. As root it
# installs what is missing; as another user it prints the apt-get line and ends
# with status 1. With QUENDRA_NO_INSTALL=1 it installs nothing and ends with
# status 77 when something is missing.
set -euo pipefail

packages=("$@")
if [ ${#packages[@]} -eq 0 ]; then
  packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
            libsdl2-dev libcli11-dev libgif-dev libfast-float-dev gnuplot-nox parallel xvfb xdotool
            clang libclang-rt-14-dev)
fi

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
