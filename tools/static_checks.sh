#!/usr/bin/env bash
# Static checks of the program's code under src/, of the tests and of the
# fuzz targets: clang-tidy with the checks of .clang-tidy (tests/ and fuzz/
# leave out a few, each with its reason), and cppcheck's warning,
# performance and portability checks. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/static
# Configured with clang, so that the fuzz targets' sources are in the
# compilation database beside the program's and the tests'.
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DNIGHTJOB_TESTS=ON -DNIGHTJOB_FUZZ=ON >/dev/null
git ls-files 'src/*.cpp' 'tests/*.cpp' 'fuzz/*.cpp' | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
cppcheck --enable=warning,performance,portability --std=c++20 --error-exitcode=1 --inline-suppr --quiet \
  --suppress=missingIncludeSystem --library=googletest -j "$(nproc)" --project="$build/compile_commands.json"
echo "static checks: clean"
