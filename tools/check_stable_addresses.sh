#!/usr/bin/env bash
# A failure address depends only on the source: two checkouts of HEAD (or
# of the commit given) in directories of different depths, each built in a
# build directory of its own, the second by clang++ with libc++, report the
# same address for the same failure (no limit.fil) as the first, built by
# g++ with libstdc++.
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

address_of_build() {
  local tree=$1 build=$2 game=$3
  shift 3
  mkdir -p "$(dirname "$tree")"
  git clone -q --shared --no-checkout . "$tree"
  git -C "$tree" checkout -q --detach "$commit"
  cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTJOB_TESTS=OFF "$@" >/dev/null
  cmake --build "$build" --target nightjob -j "$(nproc)" >/dev/null
  mkdir -p "$game"
  # The failure end exits 1; the report is what is compared.
  (cd "$game" && env -u COMSPEC "$build/nightjob" </dev/null 2>/dev/null || true) |
    grep -a -o 'File not found in module NIGHTJOB at address [0-9A-F]\{4\}:[0-9A-F]\{4\}'
}

first=$(address_of_build "$work/a/tree" "$work/a-build" "$work/game-a" -DCMAKE_CXX_COMPILER=g++)
second=$(address_of_build "$work/checkouts/second/nightjob" "$work/b/build/here" "$work/game-b" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++)
if [ -z "$first" ] || [ "$first" != "$second" ]; then
  echo "failure addresses differ between two builds of $commit:" >&2
  echo "  $work/a/tree (g++): ${first:-no report}" >&2
  echo "  $work/checkouts/second/nightjob (clang++, libc++): ${second:-no report}" >&2
  exit 1
fi
echo "stable failure address: $first"
