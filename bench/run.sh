#!/usr/bin/env bash
# Measures whole maintenance runs against the floor that any run must pay:
# bench/floor.c, a small C program that makes only the calls every run must
# make, in the same directory (the backup through sh -c "cp ...", its
# comparison, the 50 slots read and written back, one listing and the
# deletes when players are freed, daily2.fil through a flushed temporary
# file and rename, the directory flushed), and the flushes that every run
# a power cut must not harm makes (the backup and the directory after the
# copy; for each freed slot the directory around its deletes and its
# record). Run and floor are timed with
# hyperfine in rounds that alternate which goes first, on the same directory
# restored before every run, so a machine whose speed drifts moves both;
# the ratio is the median of the rounds' ratios of medians. System calls
# come from strace, peak memory from /usr/bin/time. Prints a table and
# checks the goals: at most 1.1 times the floor in every case, peak memory
# under 4 MiB.
#
# Usage: bench/run.sh [path/to/nightjob]
#   SIZES="1000 10000 100000"  the numbers of other files to try
#   LONG=300000                other files of 213-byte names in the last
#                              case, 50 freed (0 leaves it out)
#   RUNS=10                    timed runs of each command in a round
#   ROUNDS=4                   rounds of each case
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/default/nightjob}")
sizes=${SIZES:-"1000 10000 100000"}
long=${LONG:-300000}
runs=${RUNS:-10}
rounds=${ROUNDS:-4}

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v strace >/dev/null || missing+=(strace)
command -v cc >/dev/null || missing+=(gcc)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench/run.sh needs ${missing[*]}: apt-get install -y ${missing[*]}" >&2
  exit 1
fi
[ -x "$binary" ] || { echo "no nightjob at $binary: build it first (cmake --workflow --preset test)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
today=$(date +%m-%d-%Y)
floor=$work/floor
cc -O2 -o "$floor" "$root/bench/floor.c"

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

# A data directory with `other` extra files, their names 15 bytes long or
# padded to `length`.
make_directory() {
  local dir=$1 other=$2 length=${3:-15}
  local padding
  padding=$(printf "%$((length - 15))s" "" | tr ' ' x)
  mkdir "$dir"
  if [ "$other" -gt 0 ]; then (cd "$dir" && seq -f "other%06g$padding.dat" 1 "$other" | xargs touch); fi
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

# Scenarios: name, number of other files, roster, length of their names.
scenarios=("typical directory|0|typical" "50 slots freed|0|expired")
for size in $sizes; do
  scenarios+=("$(grouped "$size") files, none freed|$size|vacant" "$(grouped "$size") files, 50 freed|$size|expired")
done
[ "$long" -gt 0 ] && scenarios+=("$(grouped "$long") files of 213-byte names, 50 freed|$long|expired|213")

# The median time of a command in a hyperfine CSV, in milliseconds.
median_ms() { awk -F, -v name="$2" 'NR > 1 && $1 == name { printf "%.3f", $4 * 1000 }' "$1"; }
# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

results=$work/results
: > "$results"
index=0
for scenario in "${scenarios[@]}"; do
  IFS='|' read -r name other roster length <<< "$scenario"
  index=$((index + 1))
  dir=$work/dir-$index
  make_directory "$dir" "$other" "$length"
  restore=$(restore_command "$dir" "$roster")
  eval "$restore"
  echo "== $name" >&2
  : > "$work/$index.rounds"
  for round in $(seq 1 "$rounds"); do
    # Odd rounds time the run first, even rounds the floor.
    if [ $((round % 2)) -eq 1 ]; then order=(run floor); else order=(floor run); fi
    commands=()
    for which in "${order[@]}"; do
      if [ "$which" = run ]; then command=$binary; else command=$floor; fi
      commands+=(--prepare "$restore" -n "$which" "$command")
    done
    (cd "$dir" && hyperfine -N --style none --warmup 2 --runs "$runs" --export-csv "$work/$index.csv" \
      "${commands[@]}" >&2)
    echo "$(median_ms "$work/$index.csv" run) $(median_ms "$work/$index.csv" floor)" >> "$work/$index.rounds"
  done
  run_ms=$(awk '{ print $1 }' "$work/$index.rounds" | median)
  floor_ms=$(awk '{ print $2 }' "$work/$index.rounds" | median)
  ratio=$(awk '{ print $1 / $2 }' "$work/$index.rounds" | median)
  eval "$restore"
  memory=$(cd "$dir" && /usr/bin/time -f '%M' "$binary" 2>&1 >/dev/null | tail -1)
  eval "$restore"
  floor_memory=$(cd "$dir" && /usr/bin/time -f '%M' "$floor" 2>&1 >/dev/null | tail -1)
  eval "$restore"
  (cd "$dir" && strace -f -y -o "$work/$index.trace" "$binary" > "$work/$index.out")
  eval "$restore"
  (cd "$dir" && strace -f -y -o "$work/$index.floor-trace" "$floor" >/dev/null)
  echo "$name|$run_ms|$floor_ms|$ratio|$memory|$floor_memory|$work/$index.trace|$work/$index.floor-trace|$other|$roster" >> "$results"
done

# System calls of the run's own process (the first in the trace) by kind,
# and what the shell and the copy made.
syscall_summary() {
  awk '
    function count(calls, name) { return name in calls ? calls[name] : 0 }
    NR == 1 { main = $1 }
    { call = $2; sub(/\(.*/, "", call) }
    call ~ /^[a-z_0-9]+$/ && $1 == main { own[call]++; total++ }
    call ~ /^[a-z_0-9]+$/ && $1 != main { children++ }
    $1 == main && /^[0-9]+ +(pread64|pwrite64)\([0-9]+<[^>]*\/[uU][sS][eE][rR]\.[mM][aA][zZ]>/ { roster[call]++ }
    $1 == main && /^[0-9]+ +(read|write)\([0-9]+<[^>]*\/\.?[dD][aA][iI][lL][yY]2\.[fF][iI][lL]/ { daily[call]++ }
    $1 == main && /^[0-9]+ +(read|write)\([0-9]+<[^>]*\/[lL][iI][mM][iI][tT]\.[fF][iI][lL]>/ { limit[call]++ }
    $1 == main && call == "newfstatat" && /AT_FDCWD/ { lookups++ }
    $1 == main && call == "write" && /^[0-9]+ +write\(1</ { console++ }
    $1 == main && call == "openat" && /O_DIRECTORY/ { fd = $NF; sub(/<.*/, "", fd); opened[fd] = 1 }
    $1 == main && call == "getdents64" { fd = $2; sub(/^getdents64\(/, "", fd); sub(/<.*/, "", fd); if (opened[fd] == 1) { listings++; opened[fd] = 2 } }
    END {
      printf "  roster pass: %d pread64, %d pwrite64 on user.maz\n", roster["pread64"], roster["pwrite64"]
      printf "  text files: daily2.fil %d read, %d write; limit.fil %d read\n", daily["read"], daily["write"], limit["read"]
      printf "  name lookups (lstat): %d; directory listings: %d; unlink: %d; fsync: %d; fdatasync: %d\n", lookups, listings, count(own, "unlink"), count(own, "fsync"), count(own, "fdatasync")
      printf "  console writes: %d\n", console
      printf "  all system calls of the run itself: %d (the shell and the copy: %d more)\n", total, children
      print "  system calls by kind:"
      fflush()
      cmd = "sort -k2,2nr -k1,1"
      for (c in own) printf "%s %d\n", c, own[c] | cmd
      close(cmd)
    }' "$1" | awk 'NF == 2 { printf "    %-18s %6d\n", $1, $2; next } { print }'
}

# Calls of the run's own process (the first in the trace) that look up or
# list a name of the directory: lstat and stat by path, opens by path,
# directory reads.
directory_touches() {
  awk 'NR == 1 { main = $1 } $1 == main && (/AT_FDCWD/ || /getdents64/) { n++ } END { print n + 0 }' "$1"
}

echo
echo "nightjob $("$binary" --version | awk 'NR == 1 {print $2}') on $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(df -T "$work" | awk 'NR == 2 { print $2 }') (warm cache; $rounds rounds of $runs runs of each, alternating which goes first)"
echo
echo "| directory | run | floor | run / floor | directory calls, run / floor | peak memory, run / floor |"
echo "|---|---:|---:|---:|---:|---:|"
worst_ratio=0
worst_memory=0
while IFS='|' read -r name run floor_ms ratio memory floor_memory trace floor_trace other roster; do
  worst_ratio=$(awk -v a="$worst_ratio" -v b="$ratio" 'BEGIN { print (b > a ? b : a) }')
  [ "$memory" -gt "$worst_memory" ] && worst_memory=$memory
  printf '| %s | %.1f ms | %.1f ms | %.2f | %d / %d | %d / %d KiB |\n' "$name" "$run" "$floor_ms" "$ratio" \
    "$(directory_touches "$trace")" "$(directory_touches "$floor_trace")" "$memory" "$floor_memory"
done < "$results"

verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal ? "met" : "MISSED") }'; }
echo
echo "Goals:"
echo "- run at most 1.1 times the floor in every case: worst $worst_ratio, $(verdict "$worst_ratio" 1.1)"
echo "- peak memory under 4 MiB: worst $worst_memory KiB, $(verdict "$worst_memory" 4095)"

last=$(set -- $sizes; eval echo "\${$#}")
echo
echo "System calls of one run (strace -f -y):"
while IFS='|' read -r name _ _ _ _ _ trace _ other roster; do
  [ "$name" = "typical directory" ] || [ "$other" = "$last" ] || continue
  echo "$name:"
  syscall_summary "$trace"
done < "$results"
