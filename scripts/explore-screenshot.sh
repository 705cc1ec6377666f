#!/usr/bin/env bash
# Takes a screenshot of `pendula explore` under Xvfb: the map of the drive's amplitude
# and frequency, finished, with one point's run shown beside it.
# Usage: scripts/explore-screenshot.sh [BUILD_DIR] [OUT.png] (defaults: build,
# docs/pictures/explore.png). It waits for the explorer's own notes (PENDULA_STATS), not
# for a time: the finished map, then the point's panel drawn over it.
set -euo pipefail

build=${1:-build}
out=${2:-docs/pictures/explore.png}
# shellcheck source=scripts/screenshot-common.sh
source "$(dirname "$0")/screenshot-common.sh"

# shellcheck source=scripts/explorer-on-xvfb.sh
source "$(dirname "$0")/explorer-on-xvfb.sh"

start_explorer 1600x1024x24 \
  --vary drive-amplitude=0:1.5 --vary drive-frequency=0.3:1.5 --right-friction .5
wait_for '^view 1 drawn .* finished$'
# A point in the chaotic band: its section fills the panel.
DISPLAY=$display xdotool mousemove --window "$window" 560 160 click 1
wait_for '^point [0-9]+ [0-9]+ shown$'
# The map drawn again with the point's cross, after the point's note.
point_line=$(grep -nE '^point [0-9]+ [0-9]+ shown$' "$work/notes" | head -n 1 | cut -d: -f1)
for _ in $(seq 600); do
  tail -n +"$((point_line + 1))" "$work/notes" | grep -q 'finished$' && break
  sleep 0.1
done
DISPLAY=$display xwd -silent -id "$window" | convert xwd:- "png:$out"
DISPLAY=$display xdotool key --window "$window" Escape 2> /dev/null || true
wait "$program_pid" || true
program_pid=""
echo "screenshot written to $out"
