#!/usr/bin/env bash
# Takes a screenshot of the program's window under Xvfb, the simulation running on
# VGA for about two seconds: scripts/screenshot-window.sh [BUILD_DIR] [OUT.png] [panel]
# (defaults: build, docs/window.png). With "panel", the window shows the analysis panel
# and runs unpaced for three seconds first, so that the section has points.
set -euo pipefail

build=${1:-build}
out=${2:-docs/window.png}
panel=${3:-}
arguments=(--display=window)
screen=800x600x24
wait_seconds=2
if [[ $panel == panel ]]; then
  arguments+=(--panel --unpaced)
  screen=1024x768x24
  wait_seconds=3
fi
# shellcheck source=scripts/screenshot-common.sh
source "$(dirname "$0")/screenshot-common.sh"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 "$screen" -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
sleep 1
printf ' 3             2.7 \r\n' > "$work/video.dat"
(cd "$work" && DISPLAY=$display exec "$binary" "${arguments[@]}") &
program_pid=$!
window=""
for _ in $(seq 50); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$program_pid" 2> /dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "the window did not appear" >&2; exit 1; }
sleep "$wait_seconds"
DISPLAY=$display xwd -silent -id "$window" | convert xwd:- "png:$out"
# The program may end (and its window go) between the key's press and release.
DISPLAY=$display xdotool key --window "$window" e 2> /dev/null || true
wait "$program_pid" || true
program_pid=""
echo "screenshot written to $out"
