#!/usr/bin/env bash
# The installed tree and the Debian package: `cmake --install` lays the files
# out, `cpack -G DEB` makes a package that declares what it needs, and the
# programs unpacked from it (dpkg -x, no root needed) run headless, find the
# example experiments and say what they cannot do without gnuplot.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR SANITIZED (ON or OFF)
set -euo pipefail
build=$1 source_dir=$2 sanitized=$3
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: no $tool here"; exit 77; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quendra-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
faults=0
fault() { echo "FAULT: $*" >&2; faults=$((faults + 1)); }
expect_file() { [ -f "$1" ] || fault "missing $1"; }

# --- cmake --install -------------------------------------------------------
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for f in bin/quendra bin/quendra-sim share/doc/quendra/README.md share/doc/quendra/LICENSE \
         share/doc/quendra/THIRD-PARTY-NOTICES.txt share/doc/quendra/docs/lab.md \
         share/quendra/experiments/relaxation.txt; do
  expect_file "$scratch/prefix/$f"
done
for page in quendra quendra-sim quendra-sweep quendra-lab; do
  man="$scratch/prefix/share/man/man1/$page.1"
  expect_file "$man"
  # The page is named for its command (help2man takes the name it is told).
  [ -f "$man" ] && ! grep -q "^\.TH \"\?${page^^}\"\? " "$man" && fault "$page.1 is not titled ${page^^}"
done
# A page is read on other machines: it holds no count of this one's processors.
grep -l '[0-9]: the processors' "$scratch/prefix/share/man/man1/"*.1 && fault "a man page counts this machine's processors"
grep -qF '\-\-version' "$scratch/prefix/share/man/man1/quendra.1" || fault "quendra.1 lacks --version"
grep -qF '\-\-csv' "$scratch/prefix/share/man/man1/quendra-lab.1" || fault "quendra-lab.1 lacks its options"

# The citation and the changelog name the version the programs state.
version=$("$build/apps/quendra" --version | awk '{print $2}')
grep -qx "version: \"$version\"" "$source_dir/CITATION.cff" || fault "CITATION.cff does not give version $version"
grep -q "^## $version " "$source_dir/CHANGELOG.md" || fault "CHANGELOG.md has no heading for $version"

# --- the Debian package ----------------------------------------------------
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >cpack.log 2>&1) ||
  { cat "$scratch/cpack.log"; fault "cpack failed"; exit 1; }
deb=$(find "$scratch/cpack" -maxdepth 1 -name 'quendra_*.deb' | head -n 1)
[ -n "$deb" ] || { fault "cpack made no quendra_*.deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
case "$depends" in *libpng*) ;; *) fault "Depends names no libpng: $depends" ;; esac
case "$depends" in *sdl*|*gnuplot*) fault "Depends asks for what a headless run needs not: $depends" ;; esac
case "$recommends" in *libsdl2*gnuplot*) ;; *) fault "Recommends lacks SDL2 or gnuplot: $recommends" ;; esac
# Every file under /usr, none elsewhere.
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./$' | grep -v '^\./usr/' && fault "files outside /usr"

root="$scratch/root"
dpkg -x "$deb" "$root"
quendra="$root/usr/bin/quendra"
# The sanitizers' own records of where each check lies keep the full paths.
if [ "$sanitized" != ON ]; then
  for program in quendra quendra-sim; do
    grep -qF "$source_dir/" "$root/usr/bin/$program" && fault "$program names the source folder $source_dir"
  done
fi
[ "$("$quendra" --version)" = "$("$build/apps/quendra" --version)" ] || fault "installed --version differs from the build's"

# A headless run of the default gas, with no display and no gnuplot on the path.
mkdir -p "$scratch/run" "$scratch/nobin"
cd "$scratch/run"
if env -u DISPLAY -u WAYLAND_DISPLAY PATH="$scratch/nobin" "$quendra" --stop-after 3 >out.txt 2>err.txt; then
  head -n 1 out.txt | grep -q '^quendra-sim 200 ' || fault "headless run: first line $(head -n 1 out.txt)"
  grep -q 'running headless: no display' err.txt || fault "headless run does not say why: $(cat err.txt)"
  expect_file QUENDRA.TMP
  expect_file quendra-final.png
else
  fault "the installed quendra failed headless: $(cat err.txt)"
fi

# As on a machine without SDL2 (a broken one first on the loader's path): a run
# that wants a window says it cannot have one, and what to install, and runs
# headless.
mkdir -p "$scratch/nosdl/lib" "$scratch/nosdl/run"
echo "not a library" >"$scratch/nosdl/lib/libSDL2-2.0.so.0"
(cd "$scratch/nosdl/run" && LD_LIBRARY_PATH="$scratch/nosdl/lib" DISPLAY=:75 PATH="$scratch/nobin" \
  "$quendra" --stop-after 3 >out.txt 2>err.txt) || fault "quendra without SDL2 failed"
grep -q 'running headless: cannot load SDL2 .*apt-get install libsdl2' "$scratch/nosdl/run/err.txt" ||
  fault "without SDL2: $(cat "$scratch/nosdl/run/err.txt")"
[ -f "$scratch/nosdl/run/QUENDRA.TMP" ] || fault "without SDL2 no result file"

# The lab on a shipped experiment found by name: the CSV is written, the plot
# refused with the reason and what to install, status 1.
status=0
env -u DISPLAY PATH="$scratch/nobin" "$quendra" lab relaxation --csv r.csv --png r.png >lab.txt 2>lab.err || status=$?
[ "$status" = 1 ] || fault "lab without gnuplot: status $status, $(cat lab.err)"
grep -q '^molecules 400' lab.txt || fault "lab summary: $(cat lab.txt)"
head -n 1 r.csv | grep -q '^time_s,' || fault "lab CSV: $(head -n 1 r.csv)"
grep -q 'gnuplot is not installed.*apt-get install gnuplot' lab.err || fault "lab does not say gnuplot is missing: $(cat lab.err)"
[ -e r.png ] && fault "a plot was written without gnuplot"
"$quendra" lab --help | grep -q "installed in $root/usr/share/quendra/experiments" ||
  fault "lab --help does not list the installed experiments"

# A one-run sweep: the installed quendra finds the installed quendra-sim.
if ! PATH="$scratch/nobin" "$quendra" sweep --packing-fractions 0.05 --seeds 1 --molecules 20 --updates 5 \
    --jobs 1 --out sweep >sweep.txt 2>sweep.err; then
  grep -q 'no plots, as gnuplot is not installed' sweep.err || fault "installed sweep failed: $(cat sweep.err)"
fi
[ -n "$(find sweep -name QUENDRA.TMP | head -n 1)" ] || fault "the sweep ran no quendra-sim: $(cat sweep.err)"

[ "$faults" = 0 ] || { echo "$faults faults" >&2; exit 1; }
echo "installed tree, package and the unpacked programs as expected"
