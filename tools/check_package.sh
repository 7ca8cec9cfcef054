#!/usr/bin/env bash
# Installs a build's Debian package on this machine as an operator would,
# checks what the installed package offers, and removes it again: lintian
# passes it without an error or a warning, the program answers --version
# from /usr/bin, man finds the manual in section 8, the systemd units are in
# place and verify, the example crontab and logrotate files are there (the
# crontab naming /usr/bin/nightjob), bash completes the options, and no
# unit is enabled. Needs root and a machine where nightjob is not
# installed; CI runs it after the tests.
#   tools/check_package.sh [BUILD_DIR]      (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}

fail() { echo "check_package: $*" >&2; exit 1; }
if dpkg-query -W -f='${Status}' nightjob 2>/dev/null | grep -q "ok installed"; then
  fail "nightjob is installed already; remove it first (dpkg -r nightjob)"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
packages=("$work"/nightjob_*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then fail "cpack made no single package in $work"; fi
package=${packages[0]}
lintian --fail-on error,warning --display-info --pedantic "$package" 2>/dev/null | tee "$work/lintian"
! grep -q '^[EW]: ' "$work/lintian" || fail "lintian reports errors or warnings"

dpkg -i "$package" >/dev/null
trap 'dpkg -r nightjob >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

version=$(dpkg-query -W -f='${Version}' nightjob)
[ "$(command -v nightjob)" = /usr/bin/nightjob ] || fail "nightjob is not /usr/bin/nightjob"
[ "$(nightjob --version | head -n 1)" = "nightjob $version" ] || fail "--version does not say nightjob $version"
[ "$(man -w nightjob)" = /usr/share/man/man8/nightjob.8.gz ] || fail "man -w nightjob: $(man -w nightjob 2>&1)"
units=/usr/lib/systemd/system
for unit in nightjob@.service nightjob@.timer; do
  [ -f "$units/$unit" ] || fail "$units/$unit is missing"
done
grep -qx 'ExecStart=/usr/bin/nightjob -C %f' "$units/nightjob@.service" || fail "the service does not start /usr/bin/nightjob -C %f"
grep -qx 'ReadWritePaths=-%f' "$units/nightjob@.service" || fail "the service fails itself on a missing directory"
if command -v systemd-analyze >/dev/null; then
  verified=$(systemd-analyze verify "$units/nightjob@.timer" "$units/nightjob@.service" nightjob@srv-maze.service \
    nightjob@no-such-game-directory.service 2>&1) ||
    fail "systemd-analyze verify: $verified"
  [ -z "$verified" ] || fail "systemd-analyze verify: $verified"
fi
for example in nightjob.cron nightjob.logrotate; do
  [ -f "/usr/share/doc/nightjob/examples/$example" ] || fail "/usr/share/doc/nightjob/examples/$example is missing"
done
grep -q ' /usr/bin/nightjob -C ' /usr/share/doc/nightjob/examples/nightjob.cron ||
  fail "the example crontab does not run /usr/bin/nightjob"
completion=/usr/share/bash-completion/completions/nightjob
[ "$(bash --norc -c 'source "$0"; complete -p nightjob' "$completion")" = "complete -F _nightjob nightjob" ] ||
  fail "$completion does not complete nightjob"
enabled=$(find /etc/systemd/system -name 'nightjob*' 2>/dev/null)
[ -z "$enabled" ] || fail "installing the package enabled units: $enabled"

dpkg -r nightjob >/dev/null
trap 'rm -rf "$work"' EXIT
for gone in /usr/bin/nightjob "$units/nightjob@.service" "$units/nightjob@.timer" /usr/share/man/man8/nightjob.8.gz \
  "$completion"; do
  [ ! -e "$gone" ] || fail "dpkg -r left $gone"
done
echo "check_package: nightjob $version installs, checks out and removes cleanly"
