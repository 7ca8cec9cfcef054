#!/usr/bin/env bash
# Keeps the layers of src/ in one direction: a file may include headers of
# its own folder and of the folders below it, never of one above.
#   platform < failure < text < files < run < main.cpp
# Fails, naming each offending include, when a file breaks the rule.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform failure text files run)
rank_of() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo "${#layers[@]}"  # main.cpp and anything outside the layers: the top
}

status=0
while IFS= read -r file; do
  folder=$(echo "$file" | cut -d/ -f2)
  [ "$file" = src/main.cpp ] && folder=main
  own=$(rank_of "$folder")
  while IFS= read -r line; do
    included=$(echo "$line" | sed -E 's/^[0-9]+:#include "([^/"]+)\/.*/\1/')
    [ "$included" = "$line" ] && continue  # no folder: a generated header
    if [ "$(rank_of "$included")" -gt "$own" ]; then
      echo "$file: includes $included/ from ${folder}/: ${line#*:}" >&2
      status=1
    fi
  done < <(grep -n '^#include "' "$file" || true)
done < <(git ls-files 'src/*.h' 'src/*.cpp')
[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
