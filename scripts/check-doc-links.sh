#!/usr/bin/env bash
# Checks the relative links of documentation pages: every [text](target) and src="target"
# outside fenced blocks must name a file or folder that exists beside the page, and a
# #fragment must name a heading of the page it points to (as GitHub makes its anchors:
# lower case, punctuation dropped, blanks to hyphens). Web addresses are not followed.
# Usage: check-doc-links.sh PAGE...
set -uo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 PAGE..." >&2
  exit 2
fi

# The anchors of the headings of one page, one a line.
anchors_of() {
  awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    tr '[:upper:]' '[:lower:]' | sed -e 's/[^[:alnum:] _-]//g' -e 's/ /-/g'
}

# The link targets of one page outside its fenced blocks, one a line: "LINE TARGET".
targets_of() {
  awk '/^```/ { fenced = !fenced; next }
       !fenced {
         line = $0
         while (match(line, /\]\([^)]+\)|src="[^"]+"/)) {
           link = substr(line, RSTART, RLENGTH)
           line = substr(line, RSTART + RLENGTH)
           if (link ~ /^\]/) link = substr(link, 3, length(link) - 3)
           else link = substr(link, 6, length(link) - 6)
           print NR " " link
         }
       }' "$1"
}

broken=0
for page in "$@"; do
  if [[ ! -f "${page}" ]]; then
    echo "no such page: ${page}"
    broken=1
    continue
  fi
  folder=$(dirname "${page}")
  while read -r line target; do
    [[ "${target}" =~ ^[a-z]+: ]] && continue
    path=${target%%#*}
    fragment=""
    [[ "${target}" == *#* ]] && fragment=${target#*#}
    file="${page}"
    [[ -n "${path}" ]] && file="${folder}/${path}"
    if [[ ! -e "${file}" ]]; then
      echo "${page}:${line}: ${target}: no such file"
      broken=1
    elif [[ -n "${fragment}" && "${file}" == *.md ]] &&
      ! anchors_of "${file}" | grep -qxF -- "${fragment}"; then
      echo "${page}:${line}: ${target}: no heading of ${file} has this anchor"
      broken=1
    fi
  done < <(targets_of "${page}")
done
exit "${broken}"
