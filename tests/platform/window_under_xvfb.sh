#!/usr/bin/env bash
# The window on virtual X servers: quendra opens a real window with its status
# strip below the picture, the strip changes with pause, pace and the end, q
# and Ctrl-C end the run like Escape, the final screen in the window equals the
# surface sampled at every size (whole steps, smooth, full screen on a
# 1024 x 768 screen), H shows the keys in the window, a key closes it, and the
# result file is there. Then quendra-sim, sped up and paused through its keys,
# writes the same result file as a headless run.
#
# Every wait here is a bounded wait on the condition it checks, never a sleep
# that hopes the program is done: the test must pass on a loaded machine.
#
#   window_under_xvfb.sh QUENDRA QUENDRA_SIM CAPTURE_TOOL
#
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
quendra=$1
quendra_sim=$2
capture=$3

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (apt-get install xvfb xdotool)"
    exit 77
  fi
done

# In sanitizer builds, leak reports here would name only the desktop libraries
# that SDL loads (the session bus, GL drivers unloaded before the report); the
# unit tests check the project's own code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
pids=()
cleanup() {
  # Only what is still this script's own child: the number of a process that
  # has ended is soon another's on a busy machine (another suite's X server).
  local pid stat
  for pid in "${pids[@]}"; do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    stat=${stat##*) }
    set -- $stat
    [ "${2:-}" = "$$" ] && kill "$pid" 2>/dev/null || true
  done
  if [ -n "${QUENDRA_KEEP_TEST_DIR:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
cd "$work"

# Starts a virtual X server of the given size; Xvfb names its display itself.
# Without -noreset the server resets whenever its last client leaves, which
# every xdotool call here is; a program that connects during a reset is
# refused ("x11 not available"), runs headless, and no window ever shows.
start_xvfb() {  # WIDTHxHEIGHT name
  exec 3>"$work/$2.display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset >"$work/$2.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 600); do [ -s "$work/$2.display" ] && break; sleep 0.1; done
  [ -s "$work/$2.display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/$2.log"; exit 1; }
  # The number is written once the server listens; wait until it answers a
  # client too, so that a program started next finds a display that works.
  local shown=":$(cat "$work/$2.display")"
  for _ in $(seq 600); do
    DISPLAY=$shown xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: Xvfb on $shown never answered"; cat "$work/$2.log"; exit 1
}
# A screen on which the surface fits twice over, and a 4:3 projector.
start_xvfb 1600x1200 large
start_xvfb 1024x768 projector
large_display=":$(cat "$work/large.display")"
projector_display=":$(cat "$work/projector.display")"
unset WAYLAND_DISPLAY
export DISPLAY=$large_display
echo "Xvfb on $large_display (1600 x 1200) and $projector_display (1024 x 768)"

wait_for_line() {  # file text seconds
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "FAIL: no '$2' in $1 after $3 s"; cat "$1"; return 1
}

# Waits for the window of the program PID whose messages go to ERR_FILE;
# fails at once when the program has ended or says it runs without one.
find_window() {  # title-prefix err-file pid; prints the window id
  local id=""
  for _ in $(seq 1800); do
    id=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    grep -q "running headless\|cannot open the display" "$2" 2>/dev/null && break
    kill -0 "$3" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: no window named '$1...'; what the runs said:" >&2
  for said in "$work"/*.err "$work"/*/*err; do
    [ -f "$said" ] && { echo "--- $said" >&2; tail -n 20 "$said" >&2; }
  done
  ps -o pid,stat,etime,args --ppid $$ >&2 || true
  return 1
}

press() {  # window key
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers "$2"
}

title_has() {  # window text
  for _ in $(seq 300); do
    xdotool getwindowname "$1" 2>/dev/null | grep -q "$2" && return 0
    sleep 0.1
  done
  echo "FAIL: window title '$(xdotool getwindowname "$1")' does not say '$2'"; return 1
}

geometry_is() {  # window WIDTHxHEIGHT
  for _ in $(seq 300); do
    xdotool getwindowgeometry "$1" 2>/dev/null | grep -q "Geometry: $2\$" && return 0
    sleep 0.1
  done
  echo "FAIL: window is not $2:"; xdotool getwindowgeometry "$1"; return 1
}

# The capture tool until the window shows what it expects (it shows it once
# the program has drawn the change asked for), at most 30 s.
capture_until() {  # window png left top width height [strip]
  for _ in $(seq 150); do
    "$capture" "$@" >"$work/capture.out" 2>&1 && { cat "$work/capture.out"; return 0; }
    sleep 0.2
  done
  echo "FAIL: the window never showed the picture expected:"; cat "$work/capture.out"; return 1
}
# ... and until it no longer does.
capture_until_not() {  # window png left top width height [strip]
  for _ in $(seq 150); do
    "$capture" "$@" >"$work/capture.out" 2>&1 || { head -n1 "$work/capture.out"; return 0; }
    sleep 0.2
  done
  echo "FAIL: the window kept showing the bare picture:"; cat "$work/capture.out"; return 1
}
strip_checksum() {  # window left top width height strip; nothing while the strip is dark
  local out
  out=$("$capture" "$1" - "${@:2}" 2>/dev/null) && sed -n 's/.*checksum //p' <<<"$out"
}
# Waits until the strip's checksum differs from the one given; prints the new one.
strip_changes_from() {  # checksum window left top width height strip
  local now
  for _ in $(seq 150); do
    now=$(strip_checksum "${@:2}" || true)
    [ -n "$now" ] && [ "$now" != "$1" ] && { echo "$now"; return 0; }
    sleep 0.2
  done
  echo "FAIL: the status strip did not change from $1" >&2; return 1
}

# --- quendra in a window: the strip, q, sizes, S and H --------------------
"$quendra" --molecules 60 --updates 0 --seed 3 --png surface.png \
  >quendra.out 2>quendra.err </dev/null &
quendra_pid=$!
pids+=($quendra_pid)
window=$(find_window "Quendra" quendra.err "$quendra_pid")
echo "quendra window $window"
# Twice the surface fits the screen: the window holds it at 2x and the strip.
geometry_is "$window" 1280x984
strip=(0 0 1280 960 24)
running=$(strip_changes_from none "$window" "${strip[@]}")
press "$window" space
title_has "$window" "paused"
paused=$(strip_changes_from "$running" "$window" "${strip[@]}")
press "$window" plus
press "$window" space
title_has "$window" " 2x "
faster=$(strip_changes_from "$paused" "$window" "${strip[@]}")
[ "$faster" != "$running" ] || { echo "FAIL: the strip does not show the pace"; exit 1; }
press "$window" f
title_has "$window" "full speed"
full=$(strip_changes_from "$faster" "$window" "${strip[@]}")
echo "strip: running $running, paused $paused, 2x $faster, full speed $full"
# q ends the run as Escape does.
press "$window" q
wait_for_line quendra.err "final screen stays in the window" 60
title_has "$window" "finished: press any key"
finished=$(strip_changes_from "$full" "$window" "${strip[@]}")
capture_until "$window" surface.png 0 0 1280 960 24
# Resized, the picture keeps whole steps while two or more fit, smooth below,
# letterboxed with the strip below it. (The window must lie wholly on the
# screen for its pixels to be read.)
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 1500 1100
geometry_is "$window" 1500x1100
capture_until "$window" surface.png 110 58 1280 960 24
xdotool windowsize "$window" 1000 800
geometry_is "$window" 1000x800
capture_until "$window" surface.png 0 16 1000 750 18
# S saves the screen shown (never the strip), H lists the keys on the
# terminal and in the window; neither closes the final screen.
press "$window" s
wait_for_line quendra.err "saved the screen as quendra-001.png" 60
cmp quendra-001.png surface.png || { echo "FAIL: S saved another picture"; exit 1; }
press "$window" h
wait_for_line quendra.err "Keys in the window" 60
capture_until_not "$window" surface.png 0 16 1000 750 18
press "$window" h
capture_until "$window" surface.png 0 16 1000 750 18
kill -0 "$quendra_pid" || { echo "FAIL: S or H closed the final screen"; exit 1; }
press "$window" x
status=0
wait "$quendra_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: quendra ended with status $status"; cat quendra.err; exit 1; }
size=$(stat -c %s QUENDRA.TMP)
[ "$size" -eq 306 ] || { echo "FAIL: QUENDRA.TMP has $size bytes"; exit 1; }
head -c 63 QUENDRA.TMP | grep -q "^     60     2     1     1     2     3     0     3     1     1" ||
  { echo "FAIL: line 1 of QUENDRA.TMP:"; head -n1 QUENDRA.TMP; exit 1; }
grep -q "pressure from wall hits" quendra.out || { echo "FAIL: no result table"; exit 1; }
echo "quendra: strip, q, whole and smooth sizes, S and H; window equals surface, result file written"

# --- full screen on a 1024 x 768 projector, Ctrl-C, F11 ----------------------
export DISPLAY=$projector_display
mkdir projector
(cd projector && exec "$quendra" --fullscreen --molecules 60 --updates 0 --seed 3 --png surface.png \
  >quendra.out 2>quendra.err </dev/null) &
projector_pid=$!
pids+=($projector_pid)
window=$(find_window "Quendra" projector/quendra.err "$projector_pid")
geometry_is "$window" 1024x768
# Ctrl-C in the window ends the run as Escape does.
press "$window" ctrl+c
wait_for_line projector/quendra.err "final screen stays in the window" 60
# The picture fills the screen at 1.6x; the strip shown over it for a moment
# after the run finished goes again and leaves the picture's pixels bare.
capture_until "$window" projector/surface.png 0 0 1024 768
press "$window" F11
geometry_is "$window" 640x492
capture_until "$window" projector/surface.png 0 0 640 480 12
press "$window" F11
geometry_is "$window" 1024x768
capture_until "$window" projector/surface.png 0 0 1024 768
press "$window" Escape
status=0
wait "$projector_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: full-screen quendra ended with status $status"; exit 1; }
[ "$(stat -c %s projector/QUENDRA.TMP)" -eq 306 ] || { echo "FAIL: no result file"; exit 1; }
echo "quendra: full screen at 1.6x on 1024 x 768, F11 there and back, Ctrl-C ended the run"
export DISPLAY=$large_display

# --- an interrupt ends a window run like Escape, without holding the screen --
mkdir interrupted
(cd interrupted && exec "$quendra" --molecules 20 --updates 0 </dev/null >out 2>err) &
interrupted_pid=$!
pids+=($interrupted_pid)
find_window "Quendra" interrupted/err "$interrupted_pid" >/dev/null || { cat interrupted/err interrupted/out; ps -o pid,stat,etime,args -p "$interrupted_pid" $(pgrep -P "$interrupted_pid") ; exit 1; }
kill -TERM "$interrupted_pid"
status=0
wait "$interrupted_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: interrupted quendra ended with status $status"; exit 1; }
[ "$(stat -c %s interrupted/QUENDRA.TMP)" -eq 306 ] || { echo "FAIL: no result file"; exit 1; }
echo "quendra: terminated in the window, it still wrote its result file"

# --- the same numbers at every pace ---------------------------------------
# Four histogram updates take about a minute at 1x: the run is still there to
# be paused and sped up however slowly this script gets to it. After F it
# ends by itself at full speed, so nothing is read from its window then.
words="30 300. .34 399.48 300. 2 3 1 2 5 4 3 1 1"
mkdir headless window
(cd headless && env -u DISPLAY "$quendra_sim" $words)
(cd window && exec "$quendra_sim" $words </dev/null 2>sim.err) &
sim_pid=$!
pids+=($sim_pid)
window=$(find_window "quendra-sim" window/sim.err "$sim_pid")
press "$window" space   # pause
title_has "$window" "paused"
press "$window" Right   # one cycle, still paused
title_has "$window" "paused"
press "$window" plus
press "$window" space   # resume, twice as fast
title_has "$window" " 2x "
press "$window" f       # full speed, to the end
status=0
wait "$sim_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: quendra-sim in the window ended with status $status"; exit 1; }
cmp headless/QUENDRA.TMP window/QUENDRA.TMP ||
  { echo "FAIL: the window run's numbers differ from the headless run's"; exit 1; }
echo "quendra-sim: paused, stepped, sped up, full speed: the same result file as headless"
echo "PASSED"
