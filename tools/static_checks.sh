#!/usr/bin/env bash
# Static checks of the program's code under src/: clang-tidy with the
# checks of .clang-tidy, and cppcheck's warning, performance and
# portability checks. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/static
cmake -S . -B "$build" -DNIGHTJOB_TESTS=OFF >/dev/null
git ls-files 'src/*.cpp' | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
cppcheck --enable=warning,performance,portability --std=c++20 --error-exitcode=1 --inline-suppr --quiet \
  --suppress=missingIncludeSystem -j "$(nproc)" --project="$build/compile_commands.json"
echo "static checks: clean"
