#!/usr/bin/env bash
# Runs the commands of the documentation as a reader would type them.
# Usage: run-doc-commands.sh PROGRAM_DIR PAGE...
#
# Two kinds of fenced block run; every other one (```text, ```bash, a bare ```) is only
# shown:
# - ```sh: each command must exit with status 0. Blank lines and lines starting with #
#   are skipped.
# - ```console: a command starts with "$ "; the lines after it, up to the next "$ " or
#   the end of the block, are what it prints (standard output and error together), and
#   it must print exactly those lines and exit with status 0.
# A command is one line, or several joined by a trailing backslash. Each page runs in a
# fresh temporary directory of its own, its blocks in order, with PROGRAM_DIR (the build
# directory holding pendula) first on PATH and no display, so the pages' `pendula ...`
# lines call the build. Every command runs in its own bash (with pipefail) in the page's
# directory, so files carry from one command to the next, shell variables and `cd` do
# not. The first command that fails ends the run with status 1, printing the page, its
# line, the command and its output. Nothing is written beside the pages: the directories
# are removed at the end.
set -uo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 PROGRAM_DIR PAGE..." >&2
  exit 2
fi
program_dir=$(cd "$1" && pwd) || exit 2
shift
if [[ ! -x "${program_dir}/pendula" ]]; then
  echo "no program: ${program_dir}/pendula" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pendula-doc-commands.XXXXXX") || exit 1
trap 'rm -rf "${work}"' EXIT

commands_run=0

# Runs one command of `page` (line `line`) in `directory`; returns 0 when it exits with
# status 0 and, when `expected` is given (a console block), prints exactly that.
run_command() {
  local page=$1 line=$2 directory=$3 command=$4 expected=${5-}
  local output="${work}/output"
  printf '%s:%s: %s\n' "${page}" "${line}" "${command}"
  (cd "${directory}" &&
    env -u DISPLAY -u WAYLAND_DISPLAY -u PENDULA_KERNEL PATH="${program_dir}:${PATH}" \
      TMPDIR="${directory}" bash -o pipefail -c "${command}") </dev/null >"${output}" 2>&1
  local status=$?
  commands_run=$((commands_run + 1))
  if [[ ${status} -ne 0 ]]; then
    printf '\n%s:%s: this command exits with status %d:\n  %s\nIts output:\n' \
      "${page}" "${line}" "${status}" "${command}"
    sed 's/^/  | /' "${output}"
    return 1
  fi
  if [[ $# -ge 5 && "$(cat "${output}")" != "${expected}" ]]; then
    printf '\n%s:%s: this command prints other lines than the page shows:\n  %s\n' \
      "${page}" "${line}" "${command}"
    if [[ -n "${expected}" ]]; then
      printf '%s\n' "${expected}" >"${work}/expected"
    else
      : >"${work}/expected"
    fi
    diff -u --label "the page" --label "the command" "${work}/expected" "${output}" |
      sed 's/^/  | /'
    return 1
  fi
}

# Runs the runnable blocks of one page in a directory of its own.
run_page() {
  local page=$1
  if [[ ! -f "${page}" ]]; then
    echo "no such page: ${page}" >&2
    return 2
  fi
  local directory
  directory=$(mktemp -d "${work}/page.XXXXXX") || return 1
  # fence: the open block's kind, "" outside blocks; command: the command being read;
  # continued: it ended in a backslash; shown: the console lines after it.
  local fence="" number=0 command="" continued=0 start=0 shown="" lines=0 text
  while IFS= read -r text || [[ -n "${text}" ]]; do
    number=$((number + 1))
    if [[ -z "${fence}" ]]; then
      if [[ "${text}" =~ ^\`\`\`(.*)$ ]]; then
        fence=${BASH_REMATCH[1]}
        [[ -z "${fence}" ]] && fence="shown"
      fi
      continue
    fi
    if [[ "${text}" == '```' ]]; then
      if [[ ${continued} -eq 1 ]]; then
        printf '%s:%s: the block ends inside a command continued by a backslash\n' \
          "${page}" "${start}"
        return 1
      fi
      if [[ "${fence}" == "console" && -n "${command}" ]]; then
        run_command "${page}" "${start}" "${directory}" "${command}" "${shown}" || return 1
      fi
      fence="" command="" shown="" lines=0
      continue
    fi
    case "${fence}" in
      sh)
        if [[ ${continued} -eq 0 ]]; then
          [[ -z "${text//[[:space:]]/}" || "${text}" =~ ^[[:space:]]*# ]] && continue
          start=${number} command=""
        fi
        ;;
      console)
        if [[ ${continued} -eq 0 ]]; then
          if [[ "${text}" != '$ '* ]]; then
            if [[ -z "${command}" ]]; then
              printf '%s:%s: a console block shows output before its first "$ " command\n' \
                "${page}" "${number}"
              return 1
            fi
            [[ ${lines} -gt 0 ]] && shown+=$'\n'
            shown+="${text}" lines=$((lines + 1))
            continue
          fi
          if [[ -n "${command}" ]]; then
            run_command "${page}" "${start}" "${directory}" "${command}" "${shown}" || return 1
          fi
          start=${number} command="" shown="" lines=0 text=${text#\$ }
        fi
        ;;
      *) continue ;;
    esac
    if [[ "${text}" == *\\ ]]; then
      # As in the shell, the backslash and the line end go, the next line's blanks stay.
      command+="${text%\\}" continued=1
      continue
    fi
    command+="${text}" continued=0
    if [[ "${fence}" == "sh" ]]; then
      run_command "${page}" "${start}" "${directory}" "${command}" || return 1
    fi
  done <"${page}"
  if [[ -n "${fence}" ]]; then
    printf '%s: a fenced block is not closed\n' "${page}"
    return 1
  fi
}

for page in "$@"; do
  run_page "${page}" || exit 1
done
if [[ ${commands_run} -eq 0 ]]; then
  echo "none of the pages has a runnable (sh or console) block: nothing was checked" >&2
  exit 1
fi
echo "all ${commands_run} commands ran"
