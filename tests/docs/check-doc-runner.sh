#!/usr/bin/env bash
# Checks scripts/run-doc-commands.sh on small pages: that it runs the ```sh and
# ```console blocks and only those, joins continued lines, keeps files from one command to
# the next, calls the build's pendula with no display, holds a console command to the
# lines shown after it, stops at the first failing command and names it, and refuses
# pages that check nothing or leave a block open.
# Usage: check-doc-runner.sh RUNNER PROGRAM_DIR
set -uo pipefail

runner=$1
program_dir=$(cd "$2" && pwd)
pages=$(mktemp -d "${TMPDIR:-/tmp}/pendula-doc-runner.XXXXXX")
trap 'rm -rf "${pages}"' EXIT
failures=0

# expect NAME STATUS PATTERN [ABSENT]: runs the runner on page NAME in a TMPDIR of its
# own and wants exit status STATUS, a line of output matching PATTERN, none matching
# ABSENT, and nothing left in that TMPDIR or beside the page.
expect() {
  local name=$1 status=$2 pattern=$3 absent=${4:-}
  local scratch output actual
  scratch=$(mktemp -d --suffix=.tmp "${pages}/${name}.XXXXXX")
  output=$(TMPDIR="${scratch}" DISPLAY=:99 WAYLAND_DISPLAY=wayland-99 "${runner}" "${program_dir}" "${pages}/${name}.md" 2>&1)
  actual=$?
  local problem=""
  if [[ ${actual} -ne ${status} ]]; then
    problem="exit status ${actual}, not ${status}"
  elif ! grep -qE -- "${pattern}" <<<"${output}"; then
    problem="no line matches: ${pattern}"
  elif [[ -n "${absent}" ]] && grep -qE -- "${absent}" <<<"${output}"; then
    problem="a line matches what must not be there: ${absent}"
  elif [[ -n "$(ls -A "${scratch}")" ]]; then
    problem="left behind in TMPDIR: $(ls -A "${scratch}")"
  elif [[ "$(ls "${pages}" | grep -v '\.md$' | grep -v '\.tmp$')" != "" ]]; then
    problem="wrote beside the pages: $(ls "${pages}")"
  fi
  if [[ -n "${problem}" ]]; then
    printf 'FAIL %s: %s\n%s\n\n' "${name}" "${problem}" "${output}"
    failures=$((failures + 1))
  else
    printf 'ok   %s\n' "${name}"
  fi
}

cat >"${pages}/runs.md" <<PAGE
Shown blocks never run:

\`\`\`
echo SHOWN-BARE; exit 3
\`\`\`

\`\`\`text
echo SHOWN-TEXT; exit 3
\`\`\`

\`\`\`sh
# a comment line is skipped
test "\$(command -v pendula)" = "${program_dir}/pendula"
test -z "\${DISPLAY:-}\${WAYLAND_DISPLAY:-}"
printf '%s|' one \\
  two > joined.txt

test "\$(cat joined.txt)" = "one|two|"
\`\`\`

\`\`\`bash
echo SHOWN-BASH; exit 3
\`\`\`

\`\`\`sh
pendula collect --store 3 --no-left --no-right --csv state.csv
test -s state.csv && test -f joined.txt
\`\`\`
PAGE
expect runs 0 "all 6 commands ran" "SHOWN"

cat >"${pages}/fails.md" <<'PAGE'
```sh
pendula --version
pendula collect --store 0 --no-left --no-right
echo AFTER-THE-FAILURE
```
PAGE
expect fails 1 "exits with status 2" "AFTER-THE-FAILURE"
expect fails 1 "^  pendula collect --store 0 --no-left --no-right$"
expect fails 1 "^  \| .*--store"

cat >"${pages}/console.md" <<'PAGE'
```console
$ pendula collect --model program --store 2 --no-left --no-right \
    --csv state.csv
$ tail -n 1 state.csv
2,0.04,0.1199483,2.9967241,6.3977277e-06,0.0004797398
$ printf 'out\n'; printf 'err\n' >&2
out
err
$ true
```
PAGE
expect console 0 "all 4 commands ran"

cat >"${pages}/console-differs.md" <<'PAGE'
```console
$ printf 'one\ntwo\n'
one
three
$ echo AFTER-THE-DIFFERENCE
```
PAGE
expect console-differs 1 "prints other lines than the page shows" "AFTER-THE-DIFFERENCE"
expect console-differs 1 "^  \| \+two$"

cat >"${pages}/console-silent.md" <<'PAGE'
```console
$ echo unexpected
```
PAGE
expect console-silent 1 "^  \| \+unexpected$"

cat >"${pages}/console-no-command.md" <<'PAGE'
```console
some output
$ true
```
PAGE
expect console-no-command 1 "before its first"

cat >"${pages}/shown-only.md" <<'PAGE'
```text
pendula --version
```
PAGE
expect shown-only 1 "nothing was checked"

cat >"${pages}/open.md" <<'PAGE'
```sh
pendula --version
PAGE
expect open 1 "not closed"

cat >"${pages}/dangling.md" <<'PAGE'
```sh
pendula --version \
```
PAGE
expect dangling 1 "ends inside a command"

exit $((failures > 0))
