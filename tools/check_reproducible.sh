#!/usr/bin/env bash
# The package is reproducible: two clones of HEAD (or of the commit given)
# at paths of different lengths, each configured, built and packaged under
# a umask of its own, with SOURCE_DATE_EPOCH set from the commit, give
# bit-identical binaries and .debs.
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse "${1:-HEAD}")
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Builds the tree at $1 under umask $2, and packages it.
build_and_package() {
  local tree=$1
  mkdir -p "$(dirname "$tree")"
  (
    umask "$2"
    git clone -q --shared --no-checkout . "$tree"
    git -C "$tree" checkout -q --detach "$commit"
    cd "$tree"
    cmake -S . -B build/default -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTJOB_TESTS=OFF >/dev/null
    cmake --build build/default -j "$(nproc)" >/dev/null
    cd build/default && cpack -G DEB >/dev/null
  )
}

first=$work/a
second=$work/elsewhere/at/a/greater/depth/nightjob
build_and_package "$first" 022
build_and_package "$second" 077
status=0
for built in nightjob "$(cd "$first/build/default" && ls ./*.deb)"; do
  if ! cmp -s "$first/build/default/$built" "$second/build/default/$built"; then
    echo "$built differs between two builds of $commit" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "reproducible: the binary and the package of $commit are bit-identical in two builds"
exit "$status"
