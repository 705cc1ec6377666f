# shellcheck shell=bash disable=SC2154
# What the screenshot scripts share, sourced after they set `build` and `out`: the
# program and the X tools checked, `out` made absolute, a work directory, and a trap that
# ends the program and the X server (`program_pid`, `xvfb_pid`) and removes the directory.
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
