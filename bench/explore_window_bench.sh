#!/usr/bin/env bash
# The explorer's window measured as a user meets it, under Xvfb: a new 640 x 480 Lyapunov
# view of 2000 measured steps a point (the L key over a finished period map), the time
# from the key to its first picture and to its last, and the share of a core the
# window's own thread takes meanwhile (its processor time over the wall time).
# Usage: bench/explore_window_bench.sh [BUILD_DIR] (default build); run by `make bench`.
set -euo pipefail

build=${1:-build}
binary=$(cd "$build" && pwd)/pendula
[[ -x $binary ]] || { echo "no $binary: build first (make build)" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (make setup)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  if [[ -n $program_pid ]]; then kill "$program_pid" 2> /dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to two minutes for a line of the notes matching the pattern.
wait_for() {
  for _ in $(seq 24000); do
    grep -qE "$1" "$work/notes" 2> /dev/null && return 0
    sleep 0.005
  done
  echo "the explorer never noted: $1" >&2
  exit 1
}
now() { date +%s.%N; }
# The window's thread (the process's first) in seconds of processor time.
window_thread_seconds() {
  local fields
  read -ra fields < <(sed 's/.*) //' "/proc/$program_pid/task/$program_pid/stat")
  awk -v u="${fields[11]}" -v s="${fields[12]}" -v t="$(getconf CLK_TCK)" 'BEGIN { print (u + s) / t }'
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
display=:$(head -n 1 "$work/display")
# A picture of 948 x 623 holds a map of 640 x 480 cells.
(cd "$work" && DISPLAY=$display PENDULA_STATS="$work/notes" exec "$binary" explore \
  --vary drive-amplitude=0:1.5 --vary drive-frequency=0.3:1.5 --right-friction .5 \
  --measure period --size 948x623) &
program_pid=$!
window=""
for _ in $(seq 100); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$program_pid" \
    --name '^Pendula explore' 2> /dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "the window did not appear" >&2; exit 1; }
wait_for '^view 1 drawn .* finished$'

start=$(now)
cpu_start=$(window_thread_seconds)
DISPLAY=$display xdotool key --window "$window" l
wait_for '^view 2 drawn '
first=$(now)
wait_for '^view 2 drawn .* finished$'
last=$(now)
cpu_last=$(window_thread_seconds)
cells=$(grep -E '^view 2 drawn .* finished$' "$work/notes" | head -n 1 | sed 's/.* \/ \([0-9]*\) finished/\1/')
DISPLAY=$display xdotool key --window "$window" Escape 2> /dev/null || true
wait "$program_pid" || true
program_pid=""

first_seconds=$(awk -v a="$start" -v b="$first" 'BEGIN { printf "%.3f", b - a }')
last_seconds=$(awk -v a="$start" -v b="$last" 'BEGIN { printf "%.3f", b - a }')
share=$(awk -v c0="$cpu_start" -v c1="$cpu_last" -v a="$start" -v b="$last" \
  'BEGIN { printf "%.1f", 100 * (c1 - c0) / (b - a) }')
echo "explorer: a new Lyapunov view of $cells cells (2000 measured steps a point, $(nproc) cores)"
echo "  first picture  ${first_seconds} s (goal 0.3 s)"
echo "  finished       ${last_seconds} s (goal 10 s)"
echo "  window thread  ${share} % of a core (goal 10 %)"
echo "  load average   $(cut -d' ' -f1-3 /proc/loadavg)"
