#!/usr/bin/env bash
# The program and its tests built by two more toolchains, each with the
# project's warnings as errors and GoogleTest built from its source for it,
# both at once:
# - clang++ with libc++: the unit tests and every end-to-end suite but the
#   exhaustive ones;
# - g++ -m32 (x86-32): the unit tests, and the end-to-end suites below.
#   Debian's libfaketime fakes only the 32-bit time calls, so a 32-bit
#   program of 64-bit time reads the real clock under it, and the 64-bit
#   programs a run starts cannot load the 32-bit preloads: those suites
#   hold without either.
# Usage: tools/other_toolchains.sh [BUILD_ROOT] (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."

root=${1:-build}
jobs=$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))
googletest=/usr/src/googletest
m32_e2e_suites='^(ClockBehindList|ClosedConsole|ClosedStandardStreams|CommandLine|DirectoryLinksAsRoot|IgnoredCase|LeftoverTemporaries|LostRoster|PowerCutRecording|RelativeShellPath|StillDirectories)\.'

configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTJOB_WERROR=ON -DNIGHTJOB_REQUIRE_ALL_TEST_TOOLS=ON \
    -DNIGHTJOB_GOOGLETEST_SOURCE="$googletest" "${@:2}"
}

with_libcxx() {
  local build=$root/libcxx
  configure "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" -j "$jobs" -LE exhaustive --output-on-failure --no-tests=error
}

with_m32() {
  local build=$root/m32
  configure "$build" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS=-m32
  cmake --build "$build" -j "$jobs" --target unit_tests e2e_tests
  file "$build/nightjob" | grep -q 'ELF 32-bit' || { echo "$build/nightjob is no 32-bit program" >&2; return 1; }
  ctest --test-dir "$build" -j "$jobs" -L unit --output-on-failure --no-tests=error
  ctest --test-dir "$build" -j "$jobs" -R "$m32_e2e_suites" --output-on-failure --no-tests=error
}

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
with_libcxx >"$logs/libcxx" 2>&1 &
libcxx=$!
with_m32 >"$logs/m32" 2>&1 &
m32=$!
status=0
for toolchain in libcxx m32; do
  if wait "${!toolchain}"; then
    echo "$toolchain: built with -Werror; $(grep -h 'tests passed' "$logs/$toolchain" | paste -sd ';' -)"
  else
    cat "$logs/$toolchain"
    echo "$toolchain: failed" >&2
    status=1
  fi
done
exit "$status"
