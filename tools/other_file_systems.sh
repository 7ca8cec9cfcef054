#!/usr/bin/env bash
# The end-to-end suites once more with their temporary directories on other
# file systems, as root: all of them on a tmpfs (which lists newest first),
# then those that the file system allows on an exFAT image mounted through
# exfat-fuse (case ignored, no hard links, no exclusive rename, stamps in
# whole seconds). Usage: tools/other_file_systems.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
e2e="$build/tests/e2e_tests"
work=$(mktemp -d)
# The tests' other accounts reach their directories through it.
chmod 755 "$work"
loop=""
cleanup() {
  for mounted in "$work/exfat" "$work/tmpfs"; do
    if mountpoint -q "$mounted"; then umount "$mounted" || umount -l "$mounted"; fi
  done
  [ -z "$loop" ] || losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkdir "$work/tmpfs"
mount -t tmpfs -o size=1g,mode=1777 nightjob-tests "$work/tmpfs"
echo "== end-to-end suites with TMPDIR on a tmpfs"
TMPDIR="$work/tmpfs" ctest --test-dir "$build" -LE exhaustive -j "$(nproc)" \
  --output-on-failure -E '^(Packaging|Manual)\.' >"$work/tmpfs.log" 2>&1 || { cat "$work/tmpfs.log"; exit 1; }
tail -n 3 "$work/tmpfs.log"

# What exFAT cannot hold is left out there: permission bits (read-only
# files and directories, kept modes), owners (every test as root of another
# user's directory), symbolic links, FIFOs (the held runs), sockets, device
# nodes and sparse files; names with bytes it forbids; the order of system
# calls an ext4 night makes; and a hundred thousand files through FUSE,
# which take minutes.
not_on_exfat=(
  'BrokenDirectories/*' 'BrokenGames/FailureLine.*ReadOnly*' 'RunAsRoot.*' 'CommandOfRoot.*' 'DirectoryLinksAsRoot.*'
  'CommandLineOptions.RootTakesTheIdentityOfTheOwnerOfTheDirectoryGiven' 'List.RootLists*'
  'List.AFailureIsOnlyItsLineOnStandardErrorAndCreatesNothing' 'List.NamesAreTheGamesGlyphs*' 'List.AsJson*'
  'MaintenanceRun.ReadOnly*' 'MaintenanceRun.APlayerFileThatCannotBeDeleted*' 'MaintenanceRun.RewriteKeepsThePermissionBits*'
  'DryRun.EndsWithTheFailureReportOfTheRealRun' 'DryRun.ItsListingsWriteFileNamesAsTheListDoes'
  'DataFileSafety.ADryRunFailsAtTheBackupOnlyWhereTheRealRunDoes'
  'DataFileSafety.APlantedEntry*' 'DataFileSafety.TheLineOfAPlantedEntry*' 'DataFileSafety.ARosterRemovedOrCut*'
  'DataFileSafety.ASparseFile*'
  'OneRunAtATime.*' 'FlushOrder.AFreshGame*' 'RecordFiles.ARunAmongAHundredThousandFiles*'
  'CommandOutlivesNothing.*' 'DryRun.ItsListingsWriteFileNamesAsTheListDoes' 'DryRunScreen.WritesFileNamesAsTheListingDoes'
  'FixedModes.*' 'Journal.ARootFileNotHandedOverIsAWarning' 'Journal.OutputTheCopyCommandWroteBeyondWhatIsShownIsAWarning'
  'RedirectedCopy.*' 'UsersOwnMount.*'
)
truncate -s 1g "$work/exfat.img"
mkfs.exfat "$work/exfat.img" >/dev/null
loop=$(losetup --find --show "$work/exfat.img")
mkdir "$work/exfat"
# Directories root's and writable by root alone, so root works there as root.
mount.exfat-fuse -o umask=022 "$loop" "$work/exfat"
mkdir "$work/exfat/tmp"
echo "== end-to-end suites with TMPDIR on exFAT (exfat-fuse)"
filter=$(IFS=:; echo "${not_on_exfat[*]}")
TMPDIR="$work/exfat/tmp" "$e2e" --gtest_filter="-$filter" --gtest_brief=1
