#!/usr/bin/env bash
# Times whole maintenance runs in data directories that hold 1,000, 10,000
# and 100,000 extra files, against the backup copy alone
# (sh -c 'cp user.maz user.bak') and one listing of the directory (ls -f).
# A run that frees all 50 slots must still cost about one listing, not 50.
#
# Usage: bench/directory_size.sh [path/to/nightjob]   (SIZES="1000 10000" to choose)
set -euo pipefail

binary=$(realpath "${1:-build/default/nightjob}")
sizes=${SIZES:-"1000 10000 100000"}
command -v hyperfine >/dev/null || { echo "needs hyperfine: apt-get install -y hyperfine" >&2; exit 1; }
[ -x "$binary" ] || { echo "no nightjob at $binary: build it first (cmake --workflow --preset test)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One 30-byte record: a 20-byte name and a 10-byte date.
record() { printf '%-20s%s' "$1" "$2"; }

# Rosters of 50 slots: all vacant, and all held by players last on in 1990
# (always removed).
for slot in $(seq 1 50); do record None 01-01-2000; done > "$work/vacant.maz"
for slot in $(seq 1 50); do record "Player $slot" 01-01-1990; done > "$work/expired.maz"
# The files of those 50 players, put back before each run that frees them.
mkdir "$work/players"
for slot in $(seq 1 50); do touch "$work/players/${slot}_1.maz" "$work/players/${slot}_2.dat" "$work/players/${slot}.plr"; done

for size in $sizes; do
  dir=$work/data-$size
  mkdir "$dir"
  (cd "$dir" && seq -f 'other%06g.dat' 1 "$size" | xargs touch)
  printf '99999\r\n' > "$dir/limit.fil"
  printf '01-01-1996\r\n7\r\n11\r\n12\r\n13\r\n' > "$dir/Daily2.fil"
  cp "$work/vacant.maz" "$dir/user.maz"

  echo "== $size extra files"
  hyperfine --warmup 3 --min-runs 20 --export-markdown "$work/$size.md" \
    --prepare true --prepare true \
    --prepare "cp '$work/vacant.maz' '$dir/user.maz'" \
    --prepare "cp '$work/expired.maz' '$dir/user.maz' && cp '$work/players/'* '$dir/'" \
    -n "sh -c 'cp user.maz user.bak'" "cd '$dir' && sh -c 'cp user.maz user.bak'" \
    -n "ls -f" "ls -f '$dir' > /dev/null" \
    -n "run, nothing to free" "cd '$dir' && '$binary' > /dev/null" \
    -n "run freeing 50 slots" "cd '$dir' && '$binary' > /dev/null"
  cat "$work/$size.md"
done
