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
# The example directory is a snapshot of the night of 12-22-2026: with
# libfaketime present, the run sees that night's clock, through the library
# that loads into this binary (not one of another architecture beside it).
faketime_lib=
for candidate in $(find /usr/lib -name libfaketime.so.1 2>/dev/null); do
  if [ -z "$(LD_PRELOAD=$candidate "$binary" --version 2>&1 >/dev/null)" ]; then
    faketime_lib=$candidate
    break
  fi
done
if [ -n "$faketime_lib" ]; then
  export LD_PRELOAD=$faketime_lib FAKETIME="2026-12-22 23:30:00" FAKETIME_DONT_FAKE_MONOTONIC=1
fi
(cd "$work/after" && "$binary") > "$work/console.txt" || status=$?
unset LD_PRELOAD FAKETIME
tr -d '\r' < "$work/console.txt"
echo "== exit status $status"
echo "== files changed"
diff -rq "$work/before" "$work/after" | sed "s|$work/||g" || true
exit "$status"
