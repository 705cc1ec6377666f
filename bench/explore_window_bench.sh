#!/usr/bin/env bash
# The explorer's window measured as a user meets it, under Xvfb: a new 640 x 480 Lyapunov
# view of 2000 measured steps a point (the L key over a finished period map), the time
# from the key to its first picture and to its last, and the share of a core the
# window's own thread takes meanwhile (its processor time over the wall time).
# Usage: bench/explore_window_bench.sh [BUILD_DIR] (default build); run by `make bench`.
set -euo pipefail

build=${1:-build}
out=/dev/null  # no picture: screenshot-common.sh only checks the tools and makes the work directory
scripts=$(dirname "$0")/../scripts
# shellcheck source=scripts/screenshot-common.sh
source "$scripts/screenshot-common.sh"
# shellcheck source=scripts/explorer-on-xvfb.sh
source "$scripts/explorer-on-xvfb.sh"

now() { date +%s.%N; }
# The window's thread (the process's first) in seconds of processor time.
window_thread_seconds() {
  local fields
  read -ra fields < <(sed 's/.*) //' "/proc/$program_pid/task/$program_pid/stat")
  awk -v u="${fields[11]}" -v s="${fields[12]}" -v t="$(getconf CLK_TCK)" 'BEGIN { print (u + s) / t }'
}

# A picture of 948 x 623 holds a map of 640 x 480 cells.
start_explorer 1280x1024x24 \
  --vary drive-amplitude=0:1.5 --vary drive-frequency=0.3:1.5 --right-friction .5 \
  --measure period --size 948x623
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
