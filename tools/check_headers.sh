#!/usr/bin/env bash
# Keeps every header of src/ self-contained: each one, as the only include
# of a translation unit of its own, must compile, so no header leans on
# what another happened to include before it. Fails naming each header
# that does not compile alone, with the compiler's messages.
# Needs no build: the generated version.h is for main.cpp alone, and no
# header includes it.
set -euo pipefail
cd "$(dirname "$0")/.."

compiler=${CXX:-g++}
check_one() {
  if ! messages=$(printf '#include "%s"\n' "${2#src/}" |
    "$1" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Isrc -x c++ - 2>&1); then
    printf '%s: does not compile on its own\n%s\n' "$2" "$messages" >&2
    return 1
  fi
}
export -f check_one

if git ls-files -z 'src/*.h' | xargs -0 -P "$(nproc)" -I{} bash -c 'check_one "$0" "$1"' "$compiler" {}; then
  echo "headers: each compiles on its own"
else
  exit 1
fi
