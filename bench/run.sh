#!/usr/bin/env bash
# Measures whole maintenance runs against the floor that any run must pay:
# the backup copy alone (sh -c 'cp user.maz user.bak') plus one listing of
# the directory (ls -f). Times come from hyperfine, system calls from strace,
# peak memory from /usr/bin/time. Prints a table of ratios (run / floor) and
# checks the goals: at most 1.25 times the floor at every directory size,
# cost linear in the directory's size and not in freed slots times files,
# peak memory under 4 MiB.
#
# Usage: bench/run.sh [path/to/nightjob]
#   SIZES="1000 10000 100000"  the numbers of other files to try
#   RUNS=20                    the least number of timed runs of each command
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/default/nightjob}")
sizes=${SIZES:-"1000 10000 100000"}
runs=${RUNS:-20}

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v strace >/dev/null || missing+=(strace)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench/run.sh needs ${missing[*]}: apt-get install -y ${missing[*]}" >&2
  exit 1
fi
[ -x "$binary" ] || { echo "no nightjob at $binary: build it first (cmake --workflow --preset test)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
today=$(date +%m-%d-%Y)

# One 30-byte record: a 20-byte name and a 10-byte date.
record() { printf '%-20s%s' "$1" "$2"; }

# Rosters of 50 slots, with the player files that go with them; a player
# last on in 1990 is always removed, one last on today never (limit 30).
#   vacant:  no players.
#   typical: 40 players, of whom 4 (slots 5, 17, 29, 42) are removed; 10
#            slots vacant. Each player has a maze or two and a .plr file.
#   expired: 50 players, all removed.
mkdir "$work/typical.files" "$work/expired.files"
for slot in $(seq 1 50); do record None "$today"; done > "$work/vacant.maz"
for slot in $(seq 1 50); do
  if [ "$slot" -gt 40 ] && [ "$slot" -ne 42 ]; then
    record None "$today"
    continue
  fi
  case $slot in 5 | 17 | 29 | 42) record "Gone $slot" 01-01-1990 ;; *) record "Player $slot" "$today" ;; esac
  touch "$work/typical.files/${slot}_1.maz" "$work/typical.files/$slot.plr"
  [ $((slot % 3)) -eq 0 ] && touch "$work/typical.files/${slot}_2.maz" "$work/typical.files/${slot}_3.dat"
done > "$work/typical.maz"
for slot in $(seq 1 50); do
  record "Player $slot" 01-01-1990
  touch "$work/expired.files/${slot}_1.maz" "$work/expired.files/${slot}_2.dat" "$work/expired.files/$slot.plr"
done > "$work/expired.maz"

# A data directory with `other` extra files.
make_directory() {
  local dir=$1 other=$2
  mkdir "$dir"
  if [ "$other" -gt 0 ]; then (cd "$dir" && seq -f 'other%06g.dat' 1 "$other" | xargs touch); fi
  printf '30\r\n' > "$dir/limit.fil"
  printf '01-01-1996\r\n7\r\n11\r\n12\r\n13\r\n' > "$dir/Daily2.fil"
}

# The command that puts a roster and its player files back before a run,
# then flushes the file system, so that the run's own flushes of daily2.fil
# do not also write out what the restoring did.
restore_command() {
  local dir=$1 roster=$2
  local files=""
  [ -d "$work/$roster.files" ] && files=" && cp $work/$roster.files/* $dir/"
  echo "sh -c 'cp $work/$roster.maz $dir/user.maz$files && sync -f $dir'"
}

# 100000 as 100,000.
grouped() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

# Scenarios: name, number of other files, roster.
scenarios=("typical directory|0|typical" "50 slots freed|0|expired")
for size in $sizes; do
  scenarios+=("$(grouped "$size") files, none freed|$size|vacant" "$(grouped "$size") files, 50 freed|$size|expired")
done

# The median of a command's times, which one stalled run does not move.
median_ms() { awk -F, -v name="$2" 'NR > 1 && $1 == name { printf "%.2f", $4 * 1000 }' "$1"; }

results=$work/results
: > "$results"
index=0
for scenario in "${scenarios[@]}"; do
  IFS='|' read -r name other roster <<< "$scenario"
  index=$((index + 1))
  dir=$work/dir-$index
  make_directory "$dir" "$other"
  restore=$(restore_command "$dir" "$roster")
  eval "$restore"
  echo "== $name" >&2
  (cd "$dir" && hyperfine -N --style basic --warmup 3 --min-runs "$runs" --export-csv "$work/$index.csv" \
    --prepare "$restore" -n copy "sh -c 'cp user.maz user.bak'" \
    --prepare "$restore" -n listing "ls -f" \
    --prepare "$restore" -n run "$binary" >&2)
  eval "$restore"
  memory=$(cd "$dir" && /usr/bin/time -f '%M' "$binary" 2>&1 >/dev/null | tail -1)
  eval "$restore"
  (cd "$dir" && strace -f -y -o "$work/$index.trace" "$binary" >/dev/null)
  echo "$name|$(median_ms "$work/$index.csv" run)|$(median_ms "$work/$index.csv" copy)|$(median_ms "$work/$index.csv" listing)|$memory|$work/$index.trace|$other|$roster" >> "$results"
done

# System calls of the run's own process (the first in the trace) by kind,
# and what the shell and the copy made.
syscall_summary() {
  awk '
    NR == 1 { main = $1 }
    { call = $2; sub(/\(.*/, "", call) }
    call ~ /^[a-z_0-9]+$/ && $1 == main { own[call]++; total++ }
    call ~ /^[a-z_0-9]+$/ && $1 != main { children++ }
    $1 == main && /^[0-9]+ +(pread64|pwrite64)\([0-9]+<[^>]*\/[uU][sS][eE][rR]\.[mM][aA][zZ]>/ { roster[call]++ }
    $1 == main && /^[0-9]+ +(read|write)\([0-9]+<[^>]*\/\.?[dD][aA][iI][lL][yY]2\.[fF][iI][lL]/ { daily[call]++ }
    $1 == main && /^[0-9]+ +(read|write)\([0-9]+<[^>]*\/[lL][iI][mM][iI][tT]\.[fF][iI][lL]>/ { limit[call]++ }
    $1 == main && call == "newfstatat" && /AT_FDCWD/ { lookups++ }
    $1 == main && call == "openat" && /O_DIRECTORY/ { fd = $NF; sub(/<.*/, "", fd); opened[fd] = 1 }
    $1 == main && call == "getdents64" { fd = $2; sub(/^getdents64\(/, "", fd); sub(/<.*/, "", fd); if (opened[fd] == 1) { listings++; opened[fd] = 2 } }
    END {
      printf "  roster pass: %d pread64, %d pwrite64 on user.maz\n", roster["pread64"], roster["pwrite64"]
      printf "  text files: daily2.fil %d read, %d write; limit.fil %d read\n", daily["read"], daily["write"], limit["read"]
      printf "  name lookups (lstat): %d; directory listings: %d; unlink: %d; fsync: %d\n", lookups, listings, own["unlink"], own["fsync"]
      printf "  all system calls of the run itself: %d (the shell and the copy: %d more)\n", total, children
      print "  system calls by kind:"
      fflush()
      cmd = "sort -k2,2nr -k1,1"
      for (c in own) printf "%s %d\n", c, own[c] | cmd
      close(cmd)
    }' "$1" | awk 'NF == 2 { printf "    %-18s %6d\n", $1, $2; next } { print }'
}

echo
echo "nightjob $("$binary" --version | awk '{print $2}') on $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(df -T "$work" | awk 'NR == 2 { print $2 }') (median times of at least $runs runs, warm cache)"
echo
echo "| directory | run | \`cp\` alone | \`ls -f\` | floor | run / floor | peak memory |"
echo "|---|---:|---:|---:|---:|---:|---:|"
worst_ratio=0
worst_memory=0
while IFS='|' read -r name run copy listing memory trace other roster; do
  floor=$(awk -v c="$copy" -v l="$listing" 'BEGIN { printf "%.2f", c + l }')
  ratio=$(awk -v r="$run" -v f="$floor" 'BEGIN { printf "%.2f", r / f }')
  worst_ratio=$(awk -v a="$worst_ratio" -v b="$ratio" 'BEGIN { print (b > a ? b : a) }')
  [ "$memory" -gt "$worst_memory" ] && worst_memory=$memory
  printf '| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %s | %d KiB |\n' "$name" "$run" "$copy" "$listing" "$floor" "$ratio" "$memory"
done < "$results"

# Growth: between the smallest and the largest size, against the floor's;
# and what freeing 50 slots adds at the largest size, in listings.
first=$(set -- $sizes; echo "$1")
last=$(set -- $sizes; eval echo "\${$#}")
row() { awk -F'|' -v other="$1" -v roster="$2" '$7 == other && $8 == roster' "$results"; }
verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal ? "met" : "MISSED") }'; }
echo
echo "Goals:"
echo "- run at most 1.25 times the floor at every size: worst $worst_ratio, $(verdict "$worst_ratio" 1.25)"
if [ "$first" != "$last" ]; then
  IFS='|' read -r _ free_first copy_first listing_first _ <<< "$(row "$first" expired)"
  IFS='|' read -r _ free_last copy_last listing_last _ <<< "$(row "$last" expired)"
  IFS='|' read -r _ none_last _ <<< "$(row "$last" vacant)"
  growth=$(awk -v a="$free_first" -v b="$free_last" -v fa="$copy_first" -v fb="$copy_last" -v la="$listing_first" -v lb="$listing_last" \
    'BEGIN { printf "%.2f", (b - a) / ((fb + lb) - (fa + la)) }')
  freeing=$(awk -v free="$free_last" -v none="$none_last" -v l="$listing_last" 'BEGIN { printf "%.2f", (free - none) / l }')
  echo "- cost linear in the directory's size: from $(grouped "$first") to $(grouped "$last") files a run freeing 50 slots grows $growth times as much as the floor (goal: at most 1.25), $(verdict "$growth" 1.25)"
  echo "- not freed slots times files: at $(grouped "$last") files freeing 50 slots costs $freeing listings more than freeing none (goal: at most 1.25), $(verdict "$freeing" 1.25)"
fi
echo "- peak memory under 4 MiB: worst $worst_memory KiB, $(verdict "$worst_memory" 4095)"

echo
echo "System calls of one run (strace -f -y):"
while IFS='|' read -r name _ _ _ _ trace other roster; do
  [ "$name" = "typical directory" ] || { [ "$other" = "$last" ] && [ "$roster" = expired ]; } || continue
  echo "$name:"
  syscall_summary "$trace"
done < "$results"
