#!/usr/bin/env bash
# Takes a screenshot of the program's window under Xvfb, the simulation running on
# VGA for about two seconds: scripts/screenshot-window.sh [BUILD_DIR] [OUT.png]
# (defaults: build, docs/window.png).
set -euo pipefail

build=${1:-build}
out=${2:-docs/window.png}
binary=$(cd "$build" && pwd)/pendula
[[ -x $binary ]] || { echo "no $binary: build first (make build)" >&2; exit 1; }
for tool in Xvfb xdotool xwd convert; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (make setup)" >&2; exit 1; }
done
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2> /dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
sleep 1
printf ' 3             2.7 \r\n' > "$work/video.dat"
(cd "$work" && DISPLAY=$display exec "$binary" --display=window) &
program_pid=$!
window=""
for _ in $(seq 50); do
  window=$(DISPLAY=$display xdotool search --pid "$program_pid" 2> /dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "the window did not appear" >&2; exit 1; }
sleep 2
DISPLAY=$display xwd -silent -id "$window" | convert xwd:- "png:$out"
DISPLAY=$display xdotool key --window "$window" e
wait "$program_pid" || true
program_pid=""
echo "screenshot written to $out"
