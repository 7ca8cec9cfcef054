#!/usr/bin/env bash
# Runs nightjob on a fresh copy of the example game directory and shows
# what it printed and which files it changed.
set -euo pipefail
binary=$1 data=$2 work=$3

rm -rf "$work"
mkdir -p "$work"
cp -a "$data" "$work/before"
cp -a "$data" "$work/after"

echo "== nightjob in $work/after"
status=0
(cd "$work/after" && "$binary") > "$work/console.txt" || status=$?
tr -d '\r' < "$work/console.txt"
echo "== exit status $status"
echo "== files changed"
diff -rq "$work/before" "$work/after" | sed "s|$work/||g" || true
exit "$status"
