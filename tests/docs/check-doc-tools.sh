#!/usr/bin/env bash
# Checks the documentation's two checkers on small pages.
# scripts/run-doc-commands.sh: that it runs the ```sh and ```console blocks and only
# those, joins continued lines, keeps files from one command to the next, calls the
# build's pendula with no display, holds a console command to the lines shown after it,
# stops at the first failing command and names it, and refuses pages that check nothing
# or leave a block open.
# scripts/check-doc-links.sh: that it finds a missing file, picture or heading anchor,
# and passes good links, web addresses and links inside fenced blocks.
# Usage: check-doc-tools.sh RUNNER LINK_CHECKER PROGRAM_DIR
set -uo pipefail

runner=$1
link_checker=$2
program_dir=$(cd "$3" && pwd)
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
  output=$(TMPDIR="${scratch}" DISPLAY=:99 WAYLAND_DISPLAY=wayland-99 \
    "${runner}" "${program_dir}" "${pages}/${name}.md" 2>&1)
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
  elif [[ -n "$(find "${pages}" -mindepth 1 -maxdepth 1 ! -name '*.md' ! -name '*.tmp')" ]]; then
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

# links NAME STATUS PATTERN: the link checker on page NAME wants STATUS and, when
# PATTERN is given, a line of output matching it.
links() {
  local name=$1 status=$2 pattern=${3:-} output actual
  output=$("${link_checker}" "${pages}/${name}.md" 2>&1)
  actual=$?
  if [[ ${actual} -ne ${status} ]]; then
    printf 'FAIL links %s: exit status %d, not %d\n%s\n\n' "${name}" "${actual}" "${status}" \
      "${output}"
    failures=$((failures + 1))
  elif [[ -n "${pattern}" ]] && ! grep -qE -- "${pattern}" <<<"${output}"; then
    printf 'FAIL links %s: no line matches: %s\n%s\n\n' "${name}" "${pattern}" "${output}"
    failures=$((failures + 1))
  else
    printf 'ok   links %s\n' "${name}"
  fi
}

mkdir "${pages}/pictures"
: >"${pages}/pictures/a.png"
cat >"${pages}/linked.md" <<'PAGE'
# The page's own heading: `with code`, (and) punctuation
## Two models: `--model program` and `--model ode`

```bash
# a shell comment, no heading
```
PAGE
cat >"${pages}/good-links.md" <<'PAGE'
# Good links
See [the page](linked.md), [its heading](linked.md#the-pages-own-heading-with-code-and-punctuation),
[another](linked.md#two-models---model-program-and---model-ode), [this one](#good-links),
[a folder](pictures), <img src="pictures/a.png" alt="a"> and [the web](https://example.org/none).

```text
[not a link](missing.md)
```
PAGE
links good-links 0

cat >"${pages}/missing-file.md" <<'PAGE'
# Missing
Fine: [page](linked.md). Broken: [page](gone.md).
PAGE
links missing-file 1 "missing-file.md:2: gone.md: no such file"

cat >"${pages}/missing-picture.md" <<'PAGE'
<img src="pictures/b.png" alt="b">
PAGE
links missing-picture 1 "pictures/b.png: no such file"

cat >"${pages}/missing-anchor.md" <<'PAGE'
[heading](linked.md#two-models)
PAGE
links missing-anchor 1 "linked.md#two-models: no heading"

cat >"${pages}/block-anchor.md" <<'PAGE'
[comment](linked.md#a-shell-comment-no-heading)
PAGE
links block-anchor 1 "no heading"

exit $((failures > 0))
