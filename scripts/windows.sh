#!/usr/bin/env bash
# Cross-compiles the simulator, quendra-sim, for 64-bit Windows with Debian's
# mingw-w64 into build-windows/, then runs fixed-seed runs of it under Debian's
# wine beside the same runs of this machine's quendra-sim (the build in
# ${BUILD_DIR:-build}, made by scripts/build.sh if missing): every result file,
# standard output, standard error and exit status must be the same, byte for
# byte. As root it installs the packages it needs; with QUENDRA_NO_INSTALL=1
# it installs nothing and ends with status 77 when one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh g++-mingw-w64-x86-64-posix wine64
build_dir=${BUILD_DIR:-build}
[ -x "$build_dir/apps/quendra-sim" ] || bash scripts/build.sh
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/windows-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQUENDRA_TESTS=OFF -DQUENDRA_BENCHMARKS=OFF >/dev/null
cmake --build build-windows --target quendra-sim -j"$(nproc)" >build-windows/build.log 2>&1 ||
  { cat build-windows/build.log; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A wine prefix of its own, made at the first run, quiet, with no display.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
"$wine" wineboot --init >/dev/null 2>&1 || true
linux_sim=$PWD/$build_dir/apps/quendra-sim
windows_sim=$PWD/build-windows/apps/quendra-sim.exe

# Walls and periodic, cube and sphere, random and lattice starts, each start
# of the velocities, and words the simulator refuses.
cases=(
  "30 300. .34 399.48 300. 2 3 1 2 5 4 3 1 1"
  "60 300. .34 399.48 24.6954315313386 1 1 2 2 11 4 3 1 1"
  "300 300. .34 399.48 30.8692894141733 1 1 1 2 -3 5 3 1 2"
  "40 300. .34 399.48 16.4636210208924 2 2 2 2 1234 3 3 1 2"
  "30 300. .34 399.48 300. 7 3 1 2 5 4 3 1 1"
)
failed=0
for k in "${!cases[@]}"; do
  mkdir -p "$work/linux-$k" "$work/windows-$k"
  status_linux=0
  (cd "$work/linux-$k" && "$linux_sim" ${cases[$k]} >out 2>err </dev/null) || status_linux=$?
  status_windows=0
  (cd "$work/windows-$k" && "$wine" "$windows_sim" ${cases[$k]} >out 2>err </dev/null) ||
    status_windows=$?
  same=yes
  [ "$status_linux" = "$status_windows" ] || same="no: status $status_linux against $status_windows"
  for file in QUENDRA.TMP out err; do
    [ -e "$work/linux-$k/$file" ] || [ ! -e "$work/windows-$k/$file" ] || same="no: only Windows wrote $file"
    [ -e "$work/linux-$k/$file" ] || continue
    cmp -s "$work/linux-$k/$file" "$work/windows-$k/$file" || same="no: $file differs"
  done
  echo "quendra-sim ${cases[$k]}: the same on Windows: $same"
  [ "$same" = yes ] || failed=1
done
[ "$failed" = 0 ] && echo "Windows: every run gave the same files as Linux"
exit "$failed"
