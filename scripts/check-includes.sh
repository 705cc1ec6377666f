#!/bin/bash
# Fails when a file of src/ includes a header of a folder that its folder's library does
# not link, or lies in a folder that is no library. RULES has one line per library
# folder: the folder, then every folder it links (see cmake/include_rules.cmake).
# Usage: check-includes.sh RULES SRC-DIR
set -euo pipefail
rules=$1
src=$2

declare -A allowed
while read -r folder linked; do
  allowed[$folder]=" $folder $linked "
done < "$rules"

faults=0
while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  folder=$(dirname "$relative")
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "$relative: the folder $folder is no library"
    faults=$((faults + 1))
    continue
  fi
  while IFS= read -r line; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<< "$line")
    if [[ $header == */* ]]; then
      target=$(dirname "$header")
    else
      target=$folder
    fi
    if [[ ${allowed[$folder]} != *" $target "* ]]; then
      echo "$relative includes \"$header\": $folder does not link $target"
      faults=$((faults + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if ((faults > 0)); then
  echo "$faults includes across the direction of the libraries"
  exit 1
fi
echo "every include of $src follows the libraries' links"
