#!/usr/bin/env bash
# The window on a virtual X server: quendra opens a real window, Escape ends
# the run, the final screen in the window equals the surface pixel for pixel,
# a key closes it, and the result file is there. Then quendra-sim, sped up and
# paused through its keys, writes the same result file as a headless run.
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
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# A screen on which the surface fits twice over; Xvfb names its display itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY
echo "Xvfb on $DISPLAY"

wait_for_line() {  # file text seconds
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "FAIL: no '$2' in $1 after $3 s"; cat "$1"; return 1
}

find_window() {  # title prefix; prints the window id
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "FAIL: no window named '$1...'" >&2
  return 1
}

press() {  # window key
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers "$2"
}

# --- quendra in a window, until Escape ------------------------------------
"$quendra" --molecules 60 --updates 0 --seed 3 --png surface.png \
  >quendra.out 2>quendra.err </dev/null &
quendra_pid=$!
pids+=($quendra_pid)
window=$(find_window "Quendra")
echo "quendra window $window"
sleep 1
press "$window" Escape
wait_for_line quendra.err "final screen stays in the window" 20
"$capture" "$window" surface.png
# Resized, the picture keeps its whole scale and sits between black bars.
# (The window must lie wholly on the screen for its pixels to be read.)
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 1500 1100
sleep 0.5
"$capture" "$window" surface.png
# S saves the screen shown, H lists the keys; neither closes the final screen.
press "$window" s
wait_for_line quendra.err "saved the screen as quendra-001.png" 10
cmp quendra-001.png surface.png || { echo "FAIL: S saved another picture"; exit 1; }
press "$window" h
wait_for_line quendra.err "Keys in the window" 10
kill -0 "$quendra_pid" || { echo "FAIL: S or H closed the final screen"; exit 1; }
press "$window" q
status=0
wait "$quendra_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: quendra ended with status $status"; cat quendra.err; exit 1; }
size=$(stat -c %s QUENDRA.TMP)
[ "$size" -eq 306 ] || { echo "FAIL: QUENDRA.TMP has $size bytes"; exit 1; }
head -c 63 QUENDRA.TMP | grep -q "^     60     2     1     1     2     3     0     3     1     1" ||
  { echo "FAIL: line 1 of QUENDRA.TMP:"; head -n1 QUENDRA.TMP; exit 1; }
grep -q "pressure from wall hits" quendra.out || { echo "FAIL: no result table"; exit 1; }
echo "quendra: window equals surface, Escape ended the run, result file written"

# --- an interrupt ends a window run like Escape, without holding the screen --
mkdir interrupted
(cd interrupted && exec "$quendra" --molecules 20 --updates 0 </dev/null >out 2>err) &
interrupted_pid=$!
pids+=($interrupted_pid)
find_window "Quendra" >/dev/null
kill -TERM "$interrupted_pid"
status=0
for _ in $(seq 100); do kill -0 "$interrupted_pid" 2>/dev/null || break; sleep 0.1; done
wait "$interrupted_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: interrupted quendra ended with status $status"; exit 1; }
[ "$(stat -c %s interrupted/QUENDRA.TMP)" -eq 306 ] || { echo "FAIL: no result file"; exit 1; }
echo "quendra: terminated in the window, it still wrote its result file"

# --- the same numbers at every pace ---------------------------------------
words="30 300. .34 399.48 300. 2 3 1 2 5 2 3 1 1"
mkdir headless window
(cd headless && env -u DISPLAY "$quendra_sim" $words)
(cd window && exec "$quendra_sim" $words </dev/null) &
sim_pid=$!
pids+=($sim_pid)
window=$(find_window "quendra-sim")
title_has() {  # window text
  for _ in $(seq 50); do
    xdotool getwindowname "$1" | grep -q "$2" && return 0
    sleep 0.1
  done
  echo "FAIL: window title '$(xdotool getwindowname "$1")' does not say '$2'"; return 1
}
press "$window" space   # pause
title_has "$window" "paused"
press "$window" Right   # one cycle, still paused
sleep 0.2
title_has "$window" "paused"
press "$window" plus
press "$window" space   # resume, twice as fast
title_has "$window" " 2x "
press "$window" f       # full speed
title_has "$window" "full speed"
status=0
wait "$sim_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: quendra-sim in the window ended with status $status"; exit 1; }
cmp headless/QUENDRA.TMP window/QUENDRA.TMP ||
  { echo "FAIL: the window run's numbers differ from the headless run's"; exit 1; }
echo "quendra-sim: paused, stepped, sped up, full speed: the same result file as headless"
echo "PASSED"
