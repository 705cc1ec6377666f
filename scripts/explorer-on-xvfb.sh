# shellcheck shell=bash disable=SC2154,SC2034
# Starting `pendula explore` on an X server of its own, sourced by the scripts that drive
# it (after screenshot-common.sh or the same variables: binary, work, xvfb_pid,
# program_pid). The explorer's notes go to $work/notes; `wait_for` waits for one of them.

# Starts Xvfb with a screen of $1 (WxHxDEPTH) and the explorer with the arguments after
# it; sets display, program_pid and window.
start_explorer() {
  local screen=$1
  shift
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
  done
  display=:$(head -n 1 "$work/display")
  (cd "$work" && DISPLAY=$display PENDULA_STATS="$work/notes" exec "$binary" explore "$@") &
  program_pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$program_pid" \
      --name '^Pendula explore' 2> /dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { echo "the window did not appear" >&2; exit 1; }
}

# Waits up to two minutes for a line of the notes matching the pattern $1.
wait_for() {
  for _ in $(seq 24000); do
    grep -qE "$1" "$work/notes" 2> /dev/null && return 0
    sleep 0.005
  done
  echo "the explorer never noted: $1" >&2
  exit 1
}
